// The FAT12 reader on disks built byte by byte: the boot sector's parameters checked, names
// (VFAT long names and their checks, short names in code page 852), the tree, file bytes, and
// every kind of damage reported without a read outside the disk area.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "diskimage/fat12_disk.h"
#include "diskimage/fat12_tree.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/same_bytes.h"
#include "tests/support/table_rows.h"

namespace {

namespace fat12 = diskimage::fat12;
using fat12::Problem;
using namespace testing_support;
using Folder = Fat12Image::Folder;

// Builds small disk images in memory, changes chosen bytes or FAT entries, and checks what the
// FAT12 reader makes of them. The tests follow the reader's own path: the boot sector gives a
// volume, the volume locates the FAT and the folders, the walk turns folder entries into nodes,
// and a node's entry leads to the file's bytes. Most of the tree and damage tests share one nested
// disk whose cluster numbers are fixed, so the expected runs and byte counts can be worked out by
// hand. The last tests replace the walk's source and visitor to see which ranges it asks for and
// when it stops.
std::vector<std::string> Paths(const fat12::DiskTree& tree) {
  std::vector<std::string> paths;
  for (const fat12::Node& node : tree.nodes) paths.push_back(node.path);
  return paths;
}

// Throws rather than returning null, so that a test can take a reference at once or wrap the call
// in EXPECT_NO_THROW. The root, found as -1, throws as well. The reference lives as long as the
// tree.
const fat12::Node& NodeAt(const fat12::DiskTree& tree, const std::string& path) {
  const auto index = fat12::FindNode(tree, path);
  if (!index || *index < 0) throw std::runtime_error("no node " + path);
  return tree.nodes[static_cast<std::size_t>(*index)];
}

// ---- The boot sector ----

TEST(Fat12Volume, LayoutOfA720KFloppy) {
  const Fat12Image disk("HRY");
  const auto result = fat12::ReadVolume(disk.Data());
  ASSERT_TRUE(result.volume);
  const fat12::Volume& v = *result.volume;
  EXPECT_EQ(v.fat, (fat12::ByteRange{Fat12Image::kFatOffset, Fat12Image::kFatSize}));
  // 112 entries of 32 bytes each, 3,584 bytes.
  EXPECT_EQ(v.rootFolder, (fat12::ByteRange{Fat12Image::kRootOffset, 112 * 32}));
  // Runs from the end of the boot sector to the first data cluster, so it covers the FAT copies
  // and the root folder together.
  EXPECT_EQ(v.Metadata(), (fat12::ByteRange{512, Fat12Image::kDataOffset - 512}));
  EXPECT_EQ(v.dataOffset, Fat12Image::kDataOffset);
  EXPECT_EQ(v.clusterSize, Fat12Image::kClusterSize);
  EXPECT_EQ(v.clusterCount, Fat12Image::kClusters);
  // Cluster numbers start at 2, so cluster 2 lies at the very start of the data area.
  EXPECT_EQ(v.Cluster(2), (fat12::ByteRange{Fat12Image::kDataOffset, 1024}));
  // The last cluster: 713 of them, counted from 2, end at 714.
  EXPECT_TRUE(v.IsCluster(714));
  EXPECT_FALSE(v.IsCluster(715));
  EXPECT_FALSE(v.IsCluster(1));
}

struct BootCase {
  const char* name;
  std::size_t offset;  // of the field changed
  // Zero leaves the image as built, for the rows that only shorten the area.
  int width;           // its bytes
  std::uint32_t value;
  std::size_t areaSize;  // 0: the whole image
  Problem expected;
};
using testing_support::PrintTo;

// Each row spoils one thing on a good 720K disk. A FAT of one sector has room for 341 entries of
// 12 bits, too few for clusters up to 714. 0xFFFF sectors would give over 32,000 clusters, far
// more than 12 bits can number. 128 sectors of 512 bytes make a cluster of 64K. In the last row
// the short sector count is zeroed while the 32-bit field holds no count either.
const BootCase kBootCases[] = {
    {"SectorSizeZero", 11, 2, 0, 0, Problem::kSectorSize},
    {"SectorSizeOdd", 11, 2, 513, 0, Problem::kSectorSize},
    {"SectorSize8K", 11, 2, 8192, 0, Problem::kSectorSize},
    {"ClusterOfThreeSectors", 13, 1, 3, 0, Problem::kClusterSize},
    {"ClusterOfNoSector", 13, 1, 0, 0, Problem::kClusterSize},
    {"Cluster64K", 13, 1, 128, 0, Problem::kClusterSize},
    {"NoReservedSector", 14, 2, 0, 0, Problem::kReservedSectors},
    {"NoFat", 16, 1, 0, 0, Problem::kFatCount},
    {"NoRootEntries", 17, 2, 0, 0, Problem::kRootEntries},
    {"FatOfNoSectors", 22, 2, 0, 0, Problem::kFatTooSmall},
    {"FatTooSmallForTheClusters", 22, 2, 1, 0, Problem::kFatTooSmall},
    {"FewerSectorsThanTheFolders", 19, 2, 14, 0, Problem::kSectorCount},
    {"MoreClustersThanTwelveBits", 19, 2, 0xFFFF, 0, Problem::kClusterCount},
    {"HugeFatsPastAnyCount", 22, 2, 0xFFFF, 0, Problem::kSectorCount},
    {"RootFolderBeyondTheArea", 0, 0, 0, 5'000, Problem::kMetadataOutside},
    {"AreaShorterThanABootSector", 0, 0, 0, 100, Problem::kNoBootSector},
    {"SectorCountInThirtyTwoBits", 19, 2, 0, 0, Problem::kSectorCount},
};

class BootSector : public ::testing::TestWithParam<BootCase> {};

TEST_P(BootSector, RefusedWithWhatIsWrong) {
  const BootCase& row = GetParam();
  Fat12Image disk;
  Bytes& bytes = disk.Data();
  // Writes the value with its low byte first, as the boot sector stores numbers: 513 becomes 0x01,
  // 0x02.
  for (int i = 0; i < row.width; ++i)
    bytes[row.offset + i] = static_cast<std::uint8_t>(row.value >> (8 * i));
  const std::span<const std::uint8_t> area(bytes.data(),
                                           row.areaSize ? row.areaSize : bytes.size());
  const auto result = fat12::ReadVolume(area);
  EXPECT_FALSE(result.volume);
  EXPECT_EQ(result.problem, row.expected);
  EXPECT_TRUE(fat12::IsBootSectorProblem(result.problem));
  // The same fault seen through the whole reader: no volume, no nodes, and one damage record with
  // an empty path, since no entry is to blame.
  const fat12::DiskTree tree = fat12::ReadDiskTree(area);
  EXPECT_FALSE(tree.volume);
  ASSERT_EQ(tree.damage.size(), 1u);
  EXPECT_EQ(tree.damage.front(), (fat12::Damage{row.expected, ""}));
  EXPECT_TRUE(tree.nodes.empty());
}

INSTANTIATE_TEST_SUITE_P(Fields, BootSector, ::testing::ValuesIn(kBootCases), RowName());

TEST(Fat12Volume, SectorCountOfThirtyTwoBitsWhenTheShortOneIsZero) {
  Fat12Image disk;
  disk.Data()[19] = 0;
  disk.Data()[20] = 0;
  // 1440 is 0x05A0, so the low byte 0xA0 goes to offset 32 and 0x05 to offset 33. The short count
  // at offsets 19 and 20 has to be zero for this field to be used.
  disk.Data()[32] = 1440 & 0xFF;
  disk.Data()[33] = 1440 >> 8;
  const auto result = fat12::ReadVolume(disk.Data());
  ASSERT_TRUE(result.volume);
  EXPECT_EQ(result.volume->clusterCount, Fat12Image::kClusters);
}

// ---- Names ----

struct NameCase {
  const char* name;
  std::string name11;       // raw short name bytes
  std::u16string longName;  // none when empty
  std::uint8_t caseFlags;
  // Empty where the entries go to the disk as built. The last entry in the vector is the short
  // one.
  std::function<void(std::vector<Bytes>&)> damage;  // done to the entries, long parts first
  std::string shown;                                // EntryInfo::name
  std::string shortName;                            // EntryInfo::shortName
};

// Long parts lie in front of the short entry, last part first. If the checksum, the order, the
// count or the mark of the last part is wrong, the reader falls back on the short name. In a short
// name the first byte 0x05 stands for 0xE5, which there would mean a deleted entry; 0xE5 is ň in
// code page 852. That literal is split so that B and C aren't read as part of the hex escape.
const NameCase kNameCases[] = {
    {"CzechLongName", "HRYRES~1TXT", u"Hry řeší.txt", 0, nullptr, "Hry řeší.txt", "HRYRES~1.TXT"},
    {"LongNameOfThreeParts", "PRILIS~1TXT", u"Příliš dlouhé jméno souboru.txt", 0, nullptr,
     "Příliš dlouhé jméno souboru.txt", "PRILIS~1.TXT"},
    {"LongNameFillsItsPartExactly", "ABCDEF~1   ", u"abcdefghijklm", 0, nullptr, "abcdefghijklm",
     "ABCDEF~1"},
    {"LongNameOutsideTheBasicPlane", "SMILE~1 TXT", u"\U0001F600.txt", 0, nullptr,
     "\xF0\x9F\x98\x80.txt", "SMILE~1.TXT"},
    {"LoneSurrogateShowsAsReplacement", "BROKEN~1   ", std::u16string(1, u'\xD800') + u"x", 0,
     nullptr, "\xEF\xBF\xBDx", "BROKEN~1"},
    {"ChecksumOfAnotherName", "HRYRES~1TXT", u"Hry řeší.txt", 0,
     [](std::vector<Bytes>& e) {
       // Byte 13 of a long part holds the checksum of the short name. The loop ends before the
       // last entry, so the short name itself stays intact.
       for (std::size_t i = 0; i + 1 < e.size(); ++i) e[i][13] ^= 0x01;
     },
     "HRYRES~1.TXT", "HRYRES~1.TXT"},
    {"MiddlePartMissing", "PRILIS~1TXT", u"Příliš dlouhé jméno souboru.txt", 0,
     [](std::vector<Bytes>& e) { e.erase(e.begin() + 1); }, "PRILIS~1.TXT", "PRILIS~1.TXT"},
    {"PartsOutOfOrder", "PRILIS~1TXT", u"Příliš dlouhé jméno souboru.txt", 0,
     [](std::vector<Bytes>& e) { std::swap(e[1], e[2]); }, "PRILIS~1.TXT", "PRILIS~1.TXT"},
    {"FirstPartNotMarkedLast", "HRYRES~1TXT", u"Hry řeší.txt", 0,
     [](std::vector<Bytes>& e) { e[0][0] &= 0x3F; }, "HRYRES~1.TXT", "HRYRES~1.TXT"},
    {"DeletedEntryBetween", "HRYRES~1TXT", u"Hry řeší.txt", 0,
     [](std::vector<Bytes>& e) {
       Bytes deleted = ShortEntry("OLD     TXT", kArchive, 0, 0);
       deleted[0] = 0xE5;
       // Puts the deleted entry right in front of the short one, where it cuts the long parts off
       // from their short name.
       e.insert(e.end() - 1, deleted);
     },
     "HRYRES~1.TXT", "HRYRES~1.TXT"},
    {"LowerCaseFlags", "README  TXT", u"", 0x18, nullptr, "readme.txt", "README.TXT"},
    {"LowerCaseNameOnly", "README  TXT", u"", 0x08, nullptr, "readme.TXT", "README.TXT"},
    {"ShortNameInCodePage852", "\xA6LU\x9B    TXT", u"", 0, nullptr, "ŽLUŤ.TXT", "ŽLUŤ.TXT"},
    {"CodePage852InLowerCase", "PR\xB5ZDN\xED   ", u"", 0x08, nullptr, "prázdný", "PRÁZDNÝ"},
    {"LeadingByteFiveStandsForE5",
     "\x05"
     "BC     TXT",
     u"", 0, nullptr, "ňBC.TXT", "ňBC.TXT"},
    {"NoExtension", "MANY       ", u"", 0, nullptr, "MANY", "MANY"},
};

class EntryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNames, AsShownAndAsStored) {
  const NameCase& row = GetParam();
  Fat12Image disk;
  Folder root = disk.Root();
  std::vector<Bytes> entries;
  // Without a long name the disk gets the short entry alone.
  if (!row.longName.empty()) entries = LongNameEntries(row.longName, row.name11);
  entries.push_back(ShortEntry(row.name11, kArchive, 0, 0, 0, 0, row.caseFlags));
  if (row.damage) row.damage(entries);
  disk.Put(root, entries);
  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  // One node even where long parts are broken: such parts must not show up as entries of their
  // own.
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(tree.nodes[0].entry.name, row.shown);
  EXPECT_EQ(tree.nodes[0].entry.shortName, row.shortName);
  EXPECT_EQ(tree.nodes[0].path, "/" + row.shown);
  // A long name that can't be used is not damage; the entry is still listed under its short name.
  EXPECT_FALSE(tree.Damaged());
}

INSTANTIATE_TEST_SUITE_P(Names, EntryNames, ::testing::ValuesIn(kNameCases), RowName());

TEST(Fat12Folder, LabelDotsDeletedAndTheEndMark) {
  Fat12Image disk("BOOTLABEL");
  Folder root = disk.Root();
  Bytes deleted = ShortEntry("GONE    TXT", kArchive, 0, 0);
  // 0xE5 in the first byte marks an entry as deleted.
  deleted[0] = 0xE5;
  // Attribute 0x08 marks the volume label. It gives the tree its label and makes no node, and the
  // deleted entry makes none either.
  disk.Put(root, {ShortEntry("HRY DISK", 0x08, 0, 0), deleted});
  Folder sub = disk.AddFolder(root, "SUB");
  disk.AddFile(sub, "IN      TXT", u"", Bytes(5, 'x'));
  disk.AddFile(root, "LAST    TXT", u"", Bytes(3, 'y'));
  // An end mark, and an entry behind it that no reader may show.
  disk.Put(root, {Bytes(32, 0), ShortEntry("GHOST   TXT", kArchive, 0, 0)});

  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  EXPECT_EQ(tree.label, "HRY DISK") << "the root folder's label before the boot sector's";
  // The root's own entries come first and the contents of SUB after them, although SUB was filled
  // before LAST.TXT was added.
  EXPECT_EQ(Paths(tree), (std::vector<std::string>{"/SUB", "/LAST.TXT", "/SUB/IN.TXT"}));
  EXPECT_FALSE(tree.Damaged());
}

TEST(Fat12Folder, BootSectorLabelWhenTheRootHasNone) {
  const Fat12Image disk("HRY 1994");
  EXPECT_EQ(fat12::ReadDiskTree(disk.Data()).label, "HRY 1994");
}

TEST(Fat12Folder, SizeDateTimeAndAttributes) {
  Fat12Image disk;
  Folder root = disk.Root();
  // Read-only, hidden, system and archive, which must come out as "-rhsa".
  disk.Put(root, {ShortEntry("A       TXT", 0x01 | 0x02 | 0x04 | 0x20, 0, 0, DosDate(2003, 11, 30),
                             DosTime(23, 59, 58))});
  disk.AddFile(root, "B       BIN", u"", Pattern(2'500, 1));
  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  ASSERT_EQ(tree.nodes.size(), 2u);
  const fat12::EntryInfo& a = tree.nodes[0].entry;
  EXPECT_EQ(a.modified, (fat12::DosTime{2003, 11, 30, 23, 59, 58}));
  EXPECT_EQ(fat12::AttributeLetters(a.attributes), "-rhsa");
  // The size comes from the entry and is not rounded up, although 2,500 bytes take three clusters
  // of 1,024.
  EXPECT_EQ(tree.nodes[1].entry.size, 2'500u);
  EXPECT_EQ(fat12::AttributeLetters(fat12::attribute::kFolder), "d----");
}

// ---- The tree ----

// root: GAMES/ (long name "Hry řeší", cluster 2), README.TXT; GAMES: ACTION/ (cluster 4),
// LIST.TXT; ACTION: DOOM.EXE (clusters 40, 30, 31, 50, 51).
struct NestedDisk {
  // The order of these calls settles the cluster numbers: the first folder gets 2, README.TXT lies
  // between, and ACTION gets 4. The damage cases and the walk tests use those numbers directly, so
  // an entry added in between would shift them.
  NestedDisk() {
    Folder root = disk.Root();
    Folder games = disk.AddFolder(root, "HRYRES~1", u"Hry řeší");
    disk.AddFile(root, "README  TXT", u"", Pattern(100, 1));
    Folder action = disk.AddFolder(games, "ACTION");
    disk.AddFile(games, "LIST    TXT", u"", Pattern(2'000, 2));
    // Clusters out of order, so that the file is read across three runs.
    doom = Pattern(5'000, 3);
    // 5,000 bytes need five clusters of 1,024. The chain makes the runs 40, then 30 to 31, then 50
    // to 51. In ACTION this is the third entry, after "." and "..".
    disk.AddFile(action, "DOOM    EXE", u"", doom, {40, 30, 31, 50, 51});
  }
  Fat12Image disk;
  Bytes doom;
};

TEST(Fat12Tree, DepthFirstWithPathsAndParents) {
  const NestedDisk nested;
  const fat12::DiskTree tree = fat12::ReadDiskTree(nested.disk.Data());
  // A folder's entries are listed together before the folders among them are entered, so a parent
  // stands before its children.
  EXPECT_EQ(Paths(tree),
            (std::vector<std::string>{"/Hry řeší", "/README.TXT", "/Hry řeší/ACTION",
                                      "/Hry řeší/LIST.TXT", "/Hry řeší/ACTION/DOOM.EXE"}));
  std::vector<int> parents;
  for (const fat12::Node& node : tree.nodes) parents.push_back(node.parent);
  // Positions in tree.nodes, with -1 for the root: DOOM.EXE has parent 2, which is ACTION.
  EXPECT_EQ(parents, (std::vector<int>{-1, -1, 0, 0, 2}));
  EXPECT_EQ(fat12::Children(tree, -1), (std::vector<int>{0, 1}));
  EXPECT_EQ(fat12::Children(tree, 0), (std::vector<int>{2, 3}));
  // Entries of the root have depth 0, so DOOM.EXE, two folders down, has depth 2.
  EXPECT_EQ(tree.nodes[4].depth, 2);
  EXPECT_FALSE(tree.Damaged());
}

struct LookupCase {
  const char* name;
  const char* path;
  // -1 is a hit, the root; nullopt means that nothing was found.
  std::optional<int> node;
};
// Each step of a path may be a long or a short name in either case, and empty steps between
// separators are skipped. A path that goes on past a file finds nothing.
const LookupCase kLookups[] = {
    {"Root", "/", -1},
    {"Empty", "", -1},
    {"LongName", "/Hry řeší/ACTION", 2},
    {"ShortName", "HRYRES~1/LIST.TXT", 3},
    {"IgnoringCase", "/hry ŘEŠÍ/action/doom.exe", 4},
    {"Backslashes", "\\HRYRES~1\\ACTION\\DOOM.EXE", 4},
    {"DoubledSeparators", "//Hry řeší//ACTION/", 2},
    {"Missing", "/Hry řeší/NOTHERE", std::nullopt},
    {"ThroughAFile", "/README.TXT/x", std::nullopt},
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheNode) {
  const NestedDisk nested;
  const fat12::DiskTree tree = fat12::ReadDiskTree(nested.disk.Data());
  EXPECT_EQ(fat12::FindNode(tree, GetParam().path), GetParam().node);
}

INSTANTIATE_TEST_SUITE_P(Paths, Lookup, ::testing::ValuesIn(kLookups), RowName());

TEST(Fat12Tree, FileBytesFollowTheChainAcrossRuns) {
  const NestedDisk nested;
  const fat12::DiskTree tree = fat12::ReadDiskTree(nested.disk.Data());
  const fat12::EntryInfo& doom = NodeAt(tree, "/Hry řeší/ACTION/DOOM.EXE").entry;
  const fat12::FileChain chain = fat12::FileClusters(nested.disk.Data(), *tree.volume, doom);
  // Neighbouring clusters join into one run, so five clusters give three runs.
  EXPECT_EQ(chain.runs.size(), 3u);
  const fat12::FileBytes file = fat12::ReadFileBytes(nested.disk.Data(), *tree.volume, doom);
  EXPECT_EQ(file.problem, Problem::kNone);
  EXPECT_TRUE(SameBytes(file.bytes, nested.doom));
}

TEST(Fat12Tree, FolderOfManyClustersAndHundredsOfFiles) {
  Fat12Image disk;
  Folder root = disk.Root();
  // 200 files with long names of one or two parts take 500 entries: a folder of 16 clusters.
  Folder many = disk.AddFolder(root, "MANY", u"", 16);
  // The expected paths are in the order of adding, so the comparison also checks that the order
  // holds from one cluster of the folder to the next.
  std::vector<std::string> expected = {"/MANY"};
  for (int i = 0; i < 200; ++i) {
    const std::string name = "soubor-" + std::to_string(i) + ".txt";
    char name11[24];  // room for any int: the compiler cannot tell that i stays small
    // Gives 11 characters, such as SOUB0042TXT: the number padded to four digits keeps the short
    // names apart.
    std::snprintf(name11, sizeof name11, "SOUB%04dTXT", i);
    disk.AddFile(many, name11, std::u16string(name.begin(), name.end()), Bytes(1, 'x'));
    expected.push_back("/MANY/" + name);
  }
  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  EXPECT_EQ(Paths(tree), expected);
  EXPECT_FALSE(tree.Damaged());
}

// ---- Damage ----

struct DamageCase {
  const char* name;
  // Runs before the disk is read, with the cluster numbers and entry positions of NestedDisk.
  std::function<void(Fat12Image&)> damage;  // done to NestedDisk's disk
  const char* path;                         // the damaged entry
  Problem problem;
  // Whole clusters read before the chain breaks, 1,024 bytes each; kNoRead for the damaged
  // folders, where no file is read.
  std::size_t bytesRead;  // of DOOM.EXE, when it is the damaged one
};

// The largest size_t, which can't be mistaken for the 0 bytes that some rows expect.
constexpr std::size_t kNoRead = static_cast<std::size_t>(-1);

// The good chain of DOOM.EXE is 40, 30, 31, 50, 51. With 31 leading back to 40, three clusters are
// read before the repeat: 3,072 bytes. With 30 leading to 0xF00, past the last cluster 714, two
// are read: 2,048. With 40 leading to the bad-cluster mark 0xFF7, one is read: 1,024. An end mark
// at 31 leaves 3,072 of the 5,000 bytes the entry promises.
const DamageCase kDamageCases[] = {
    {"FileChainLoops", [](Fat12Image& d) { d.SetFat(31, 40); }, "/Hry řeší/ACTION/DOOM.EXE",
     Problem::kChainLoops, 3'072},
    {"FileChainLeavesTheDisk", [](Fat12Image& d) { d.SetFat(30, 0xF00); },
     "/Hry řeší/ACTION/DOOM.EXE", Problem::kChainOutside, 2'048},
    {"FileChainRunsIntoAFreeCluster", [](Fat12Image& d) { d.SetFat(31, 0); },
     "/Hry řeší/ACTION/DOOM.EXE", Problem::kChainFree, 3'072},
    {"FileChainRunsIntoABadCluster", [](Fat12Image& d) { d.SetFat(40, 0xFF7); },
     "/Hry řeší/ACTION/DOOM.EXE", Problem::kChainBad, 1'024},
    {"FileLongerThanItsChain", [](Fat12Image& d) { d.SetFat(31, 0xFFF); },
     "/Hry řeší/ACTION/DOOM.EXE", Problem::kLongerThanChain, 3'072},
    {"FileStartingOutsideTheDisk",
     [](Fat12Image& d) {
       // ACTION lies in cluster 4. Two entries of 32 bytes come before DOOM.EXE, and an entry
       // keeps its first cluster at byte 26, low byte first, so the two writes below give 0x0F00.
       const std::size_t at = d.ClusterOffset(4) + 2 * 32 + 26;  // DOOM.EXE's first cluster
       d.Data()[at] = 0x00;
       d.Data()[at + 1] = 0x0F;
     },
     "/Hry řeší/ACTION/DOOM.EXE", Problem::kChainOutside, 0},
    {"FileWithASizeAndNoCluster",
     [](Fat12Image& d) {
       // Zero as the first cluster means that the file has none, which contradicts its size of
       // 5,000 bytes.
       const std::size_t at = d.ClusterOffset(4) + 2 * 32 + 26;
       d.Data()[at] = 0;
       d.Data()[at + 1] = 0;
     },
     "/Hry řeší/ACTION/DOOM.EXE", Problem::kNoClusters, 0},
    {"FolderContainsItself",
     [](Fat12Image& d) {
       // Stands for the existing folder: its cluster, and the three entries already used, so that
       // Put writes the new entry behind them.
       Folder action{{4}, 3};  // ACTION, after its ".", ".." and DOOM.EXE
       d.Put(action, {ShortEntry("LOOP", kFolderAttribute, 4, 0)});
     },
     "/Hry řeší/ACTION/LOOP", Problem::kFolderLoop, kNoRead},
    {"FolderHoldsItsParent",
     [](Fat12Image& d) {
       // Cluster 2 is the folder above ACTION. Entering UP would lead back to ACTION and round
       // again without end.
       Folder action{{4}, 3};
       d.Put(action, {ShortEntry("UP", kFolderAttribute, 2, 0)});
     },
     "/Hry řeší/ACTION/UP", Problem::kFolderLoop, kNoRead},
    {"FolderWithoutAnyCluster",
     [](Fat12Image& d) {
       // A first cluster of 0 means the root in a ".." entry; in an ordinary folder entry it is
       // damage.
       Folder action{{4}, 3};
       d.Put(action, {ShortEntry("ROOT", kFolderAttribute, 0, 0)});
     },
     "/Hry řeší/ACTION/ROOT", Problem::kNoClusters, kNoRead},
    {"FolderChainLoopsOnItself", [](Fat12Image& d) { d.SetFat(4, 4); }, "/Hry řeší/ACTION",
     Problem::kChainLoops, kNoRead},
    {"DotDotPastTheFirstTwoEntries",
     [](Fat12Image& d) {
       // "." and ".." belong in the first two places of a folder. One found later is reported
       // against the folder that holds it, not as an entry of its own, hence the path of ACTION.
       Folder action{{4}, 3};
       d.Put(action, {ShortEntry("..", kFolderAttribute, 2, 0)});
     },
     "/Hry řeší/ACTION", Problem::kStrayDotEntry, kNoRead},
    {"DotPastTheFirstTwoEntries",
     [](Fat12Image& d) {
       Folder action{{4}, 3};
       d.Put(action, {ShortEntry(".", kFolderAttribute, 4, 0)});
     },
     "/Hry řeší/ACTION", Problem::kStrayDotEntry, kNoRead},
};

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, ReportedAndTheRestStillListed) {
  const DamageCase& row = GetParam();
  NestedDisk nested;
  row.damage(nested.disk);
  const fat12::DiskTree tree = fat12::ReadDiskTree(nested.disk.Data());
  ASSERT_TRUE(tree.volume);
  // Throws if the damaged entry was dropped: it has to stay listed, with its problem noted on the
  // node.
  const fat12::Node& node = NodeAt(tree, row.path);
  EXPECT_EQ(node.damage, row.problem);
  // The same problem must also stand in the tree's own list, under the entry's full path.
  EXPECT_NE(std::ranges::find(tree.damage, fat12::Damage{row.problem, row.path}),
            tree.damage.end());
  // The rest of the disk is there.
  EXPECT_NO_THROW(NodeAt(tree, "/README.TXT"));
  EXPECT_NO_THROW(NodeAt(tree, "/Hry řeší/LIST.TXT"));
  if (row.bytesRead != kNoRead) {
    const fat12::FileBytes file =
        fat12::ReadFileBytes(nested.disk.Data(), *tree.volume, node.entry);
    EXPECT_EQ(file.problem, row.problem);
    // Stops on a wrong size before the bytes are compared.
    ASSERT_EQ(file.bytes.size(), row.bytesRead);
    // What was read is the file's own bytes, as far as they go.
    if (row.problem != Problem::kChainLoops) {
      EXPECT_TRUE(SameBytes(file.bytes, Slice(nested.doom, 0, row.bytesRead)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Damaged, ::testing::ValuesIn(kDamageCases), RowName());

// The root folder holds no "." or "..": one there is a damaged entry of the root, passed over.
TEST(Fat12Damage, DotEntriesInTheRootAreDamagedEntries) {
  Fat12Image disk;
  Folder root = disk.Root();
  disk.AddFile(root, "README  TXT", u"", Pattern(100, 1));
  // Placed between two files, so that the second file shows that reading goes on behind the bad
  // entries.
  disk.Put(root,
           {ShortEntry(".", kFolderAttribute, 0, 0), ShortEntry("..", kFolderAttribute, 0, 0)});
  disk.AddFile(root, "AFTER   TXT", u"", Pattern(10, 2));
  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  // Two stray entries in one folder give a single record.
  EXPECT_EQ(tree.damage, (std::vector<fat12::Damage>{{Problem::kStrayDotEntry, "/"}}));
  EXPECT_EQ(Paths(tree), (std::vector<std::string>{"/README.TXT", "/AFTER.TXT"}));
}

TEST(Fat12Damage, FoldersNestedTooDeepAreNotEntered) {
  Fat12Image disk;
  Folder folder = disk.Root();
  // Each round makes a folder inside the last one, five levels more than the reader enters.
  for (int depth = 0; depth < fat12::kMaxDepth + 5; ++depth) folder = disk.AddFolder(folder, "D");
  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  // The walk stops at the first folder that lies too deep, so the ones below it are not seen and
  // add no records.
  ASSERT_EQ(tree.damage.size(), 1u);
  EXPECT_EQ(tree.damage.front().problem, Problem::kTooDeep);
  // The folder that is not entered is still listed, which makes one node more than kMaxDepth.
  EXPECT_EQ(tree.nodes.size(), static_cast<std::size_t>(fat12::kMaxDepth + 1));
}

TEST(Fat12Damage, DiskCutShortKeepsWhatIsInside) {
  // A container that ends inside the disk, or a 1.44 MB image cut to the disk area: clusters
  // beyond the bytes there are damage, not zeros.
  NestedDisk nested;
  // Clusters up to 44 stay inside. DOOM.EXE keeps 40, 30 and 31, which is 3,072 bytes, and loses
  // 50 and 51.
  const std::span<const std::uint8_t> cut(nested.disk.Data().data(), nested.disk.ClusterOffset(45));
  const fat12::DiskTree tree = fat12::ReadDiskTree(cut);
  const fat12::Node& doom = NodeAt(tree, "/Hry řeší/ACTION/DOOM.EXE");
  EXPECT_EQ(doom.damage, Problem::kClusterOutside);
  EXPECT_EQ(fat12::ReadFileBytes(cut, *tree.volume, doom.entry).bytes.size(), 3'072u);
  // LIST.TXT lies wholly in front of the cut and must not be marked because another file is.
  EXPECT_EQ(NodeAt(tree, "/Hry řeší/LIST.TXT").damage, Problem::kNone);
}

// ---- What the walk reads ----

// Records every range the walk asks for; refuses the one numbered `failAt`.
class RecordingSource final : public fat12::AreaSource {
 public:
  // The default -1 matches no call, so each fetch succeeds.
  explicit RecordingSource(int failAt = -1) : failAt_(failAt) {}
  // Copies nothing, since the tests hand the walk the whole disk in memory. A refused range is
  // recorded too, and calls are numbered from 0.
  bool Fetch(fat12::ByteRange range) override {
    fetched.push_back(range);
    return static_cast<int>(fetched.size()) - 1 != failAt_;
  }
  std::vector<fat12::ByteRange> fetched;

 private:
  int failAt_;
};

class PathCollector final : public fat12::TreeVisitor {
 public:
  // Returns the entry's position in paths, counted from 0 in the order the walk reports entries.
  int Entry(const fat12::FolderRef& folder, const fat12::RawEntry& entry) override {
    paths.push_back(fat12::ChildPath(folder.path, entry.Name()));
    return static_cast<int>(paths.size() - 1);
  }
  // Copies the path into a string, so the record doesn't depend on the folder reference after the
  // call.
  void Damaged(const fat12::FolderRef& folder, Problem problem) override {
    damage.push_back({problem, std::string(folder.path)});
  }
  // True once more than stopAfter entries are in: with 1, after the second entry. The default -1
  // lets the walk run to its end.
  bool Stopped() override { return stopAfter >= 0 && static_cast<int>(paths.size()) > stopAfter; }
  std::vector<std::string> paths;
  std::vector<fat12::Damage> damage;
  int stopAfter = -1;
};

TEST(Fat12Walk, ReadsTheFatTheRootAndTheFoldersOnly) {
  const NestedDisk nested;
  const auto volume = fat12::ReadVolume(nested.disk.Data());
  RecordingSource source;
  PathCollector paths;
  fat12::WalkTree(nested.disk.Data(), *volume.volume, source, paths);
  // The first FAT and the root folder, not the second FAT between them.
  const fat12::ByteRange fat{Fat12Image::kFatOffset, Fat12Image::kFatSize};
  const fat12::ByteRange root{Fat12Image::kRootOffset,
                              Fat12Image::kDataOffset - Fat12Image::kRootOffset};
  const fat12::ByteRange games{nested.disk.ClusterOffset(2), 1024};
  const fat12::ByteRange action{nested.disk.ClusterOffset(4), 1024};
  // The order matters as well: the FAT comes first because the folder chains are followed through
  // it, then each folder after the one that holds it. No cluster of a file is fetched.
  EXPECT_EQ(source.fetched, (std::vector<fat12::ByteRange>{fat, root, games, action}));
  EXPECT_EQ(paths.paths.size(), 5u);
}

TEST(Fat12Walk, AFolderThatCannotBeReadIsDamageAndTheRestGoesOn) {
  const NestedDisk nested;
  const auto volume = fat12::ReadVolume(nested.disk.Data());
  // Fetch 0 is the FAT, 1 the root, 2 the folder in cluster 2, and 3 ACTION.
  RecordingSource source(3);  // ACTION's cluster
  PathCollector paths;
  fat12::WalkTree(nested.disk.Data(), *volume.volume, source, paths);
  EXPECT_EQ(paths.damage, (std::vector<fat12::Damage>{{Problem::kUnreadable, "/Hry řeší/ACTION"}}));
  // ACTION itself is still listed, as its entry lies in the folder above; DOOM.EXE inside it is
  // the one path missing.
  EXPECT_EQ(paths.paths.size(), 4u);

  // Refuses the FAT. Without it nothing is listed, not even the root's entries, and the root takes
  // the blame.
  RecordingSource none(0);
  PathCollector nothing;
  fat12::WalkTree(nested.disk.Data(), *volume.volume, none, nothing);
  EXPECT_EQ(nothing.damage, (std::vector<fat12::Damage>{{Problem::kUnreadable, "/"}}));
  EXPECT_TRUE(nothing.paths.empty());
}

TEST(Fat12Walk, StopsBetweenFoldersWhenAsked) {
  const NestedDisk nested;
  const auto volume = fat12::ReadVolume(nested.disk.Data());
  RecordingSource source;
  PathCollector paths;
  // The root's two entries pass this mark, so the walk is told to stop before it enters the first
  // folder.
  paths.stopAfter = 1;
  fat12::WalkTree(nested.disk.Data(), *volume.volume, source, paths);
  EXPECT_EQ(paths.paths.size(), 2u) << "the root folder, and no folder after it";
  EXPECT_EQ(source.fetched.size(), 2u) << "the FAT and the root folder only";
}

}  // namespace
