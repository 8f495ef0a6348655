// The FAT12 writer against Debian's reference tools: after every change fsck.fat finds nothing to
// mend and mdir, mattrib and mcopy read back the names, sizes, dates, attributes and bytes
// written; the same changes made by mtools give a disk the reader lists the same; and every
// refusal leaves the disk as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actions/disk_files.h"
#include "container/layout.h"
#include "diskimage/fat12_disk.h"
#include "diskimage/fat12_format.h"
#include "diskimage/fat12_tree.h"
#include "diskimage/fat12_write.h"
#include "tests/core/fat12_tools_check.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/fat_paths.h"
#include "tests/support/fat_tools.h"
#include "tests/support/same_bytes.h"
#include "tests/support/table_rows.h"

namespace {

using testing_support::PrintTo;
namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using fat12::DiskWriter;
using fat12::IfExists;
using fat12::Refusal;
using namespace testing_support;

// Makes known changes through DiskWriter and checks the resulting disk with fsck.fat, mtools and
// the project's own reader. The Written fixture pairs a writer with meant_, the tree the disk
// should hold; its helpers change both together, and ExpectClean compares them at the end of a
// sequence. Tests that call writer_ directly either expect a refusal or keep their own account of
// the result. The later tests need no outside tools: they check the list of changed sectors, the
// reason and path given with each refusal, and that damaged disks are not opened for writing.
constexpr std::uint8_t kArchive = fat12::attribute::kArchive;

// The blank fill and the fixed label and time give the same starting bytes for the same label, so
// two disks made this way can be compared.
Bytes FreshArea(std::string_view label = "WRITER") {
  Bytes area(vrx::kDataSize, vrx::kBlankDataByte);
  fat12::FormatDisk(std::span<std::uint8_t, vrx::kDataSize>(area),
                    {std::string(label), {2024, 6, 12, 13, 45, 10}, 0});
  return area;
}

DiskWriter Open(const Bytes& area) {
  fat12::OpenedDisk opened = DiskWriter::Open(area);
  EXPECT_TRUE(opened.writer) << actions::DamageText(opened.result.damage);
  return std::move(*opened.writer);
}

// Spreads times over the values FAT can hold, with even seconds and days up to 28; i must not be
// negative. When(5) is 1995-06-06 05:35:10.
fat12::DosTime When(int i) {
  return {1990 + i % 30, 1 + i % 12, 1 + i % 28, i % 24, (i * 7) % 60, (i * 2) % 60};
}

// A disk written by the writer, with what it should hold beside it.
class Written : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, though the members below have been built by
  // then.
  void SetUp() override {
    if (const std::string missing = MissingFatTools(); !missing.empty()) GTEST_SKIP() << missing;
  }

  void Put(const std::string& path, Bytes bytes, fat12::DosTime when = When(1),
           std::uint8_t attributes = kArchive, IfExists ifExists = IfExists::kRefuse) {
    const fat12::NewFile file{Leaf(path), bytes, when, attributes};
    const fat12::WriteResult result = writer_.PutFile(Parent(path), file, ifExists);
    // A failed ASSERT leaves this helper alone and not the test, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(result.Ok()) << path << ": refusal " << int(result.refusal);
    // The bytes are moved away only here, after the writer has taken them. An entry replaced under
    // the same spelling is simply overwritten.
    meant_[path] = {false, std::move(bytes), when, attributes};
  }

  void Mkdir(const std::string& path, fat12::DosTime when = When(2)) {
    const fat12::WriteResult result = writer_.MakeFolder(Parent(path), Leaf(path), when);
    ASSERT_TRUE(result.Ok()) << path << ": refusal " << int(result.refusal);
    // Folders are expected without attributes: Meant keeps the kind in its own field and not as an
    // attribute bit.
    meant_[path] = {true, {}, when, 0};
  }

  void Remove(const std::string& path, bool recursive = false) {
    const fat12::WriteResult result = writer_.Remove(path, recursive);
    ASSERT_TRUE(result.Ok()) << path << ": refusal " << int(result.refusal);
    // Compares the spelling exactly, while the writer ignores case. A test that removes a path in
    // another case must erase the meant entry itself.
    std::erase_if(meant_, [&path](const auto& entry) {
      return entry.first == path || entry.first.starts_with(path + "/");
    });
  }

  void Move(const std::string& from, const std::string& to, IfExists ifExists = IfExists::kRefuse) {
    const fat12::WriteResult result = writer_.Move(from, Parent(to), Leaf(to), ifExists);
    ASSERT_TRUE(result.Ok()) << from << " to " << to << ": refusal " << int(result.refusal);
    MeantTree moved;
    for (auto& [path, entry] : meant_) {
      // The slash keeps a sibling such as "/Hry 2" in place when "/Hry" moves.
      if (path == from || path.starts_with(from + "/")) {
        moved[to + path.substr(from.size())] = std::move(entry);
      } else if (path != to) {
        // What stood at the target is left out, because the moved entry has replaced it; `to` must
        // be spelled as meant_ has it for this to work.
        moved[path] = std::move(entry);
      }
    }
    meant_ = std::move(moved);
  }

  // The project's reader comes last, so a disk the tools accept but the reader finds damaged fails
  // as well.
  void ExpectClean() {
    ExpectToolsRead(writer_.Area(), meant_, dir_.Path());
    ExpectValidShortNames(writer_.Area());
    EXPECT_FALSE(fat12::ReadDiskTree(writer_.Area()).Damaged());
  }

  TempDir dir_;
  // Built from a fresh area for each test, as GoogleTest makes a new fixture object every time.
  DiskWriter writer_ = Open(FreshArea());
  MeantTree meant_;
};

TEST_F(Written, FilesOfEveryKindOfName) {
  // 255 characters is the most a long name can have.
  const std::string longest(255, 'x');
  // The names cover lower case, several dots, a leading dot, signs a short name cannot hold and
  // letters outside code page 852. The sizes include 0, 1 and both sides of a 1,024-byte cluster.
  struct {
    const char* path;
    std::size_t size;
    std::uint8_t attributes;
  } const files[] = {
      {"/README.TXT", 512, kArchive},
      {"/notes.txt", 1, kArchive},
      {"/ReadMe.md", 0, kArchive},
      {"/Příliš dlouhé jméno souboru s háčky a čárkami.txt", 3'000, kArchive},
      {"/my.file.name.txt", 1'023, kArchive | fat12::attribute::kReadOnly},
      {"/.profile", 1'024, fat12::attribute::kHidden},
      {"/a+b=c.txt", 1'025, kArchive | fat12::attribute::kSystem},
      {"/日本語のファイル.txt", 2'048, kArchive},
      {"/ŽLUŤOUČKÝ KŮŇ.TXT", 50'000, kArchive},
      {"/ÁBC.TXT", 10, 0},
  };
  int i = 0;
  for (const auto& file : files) {
    // The index seeds the pattern, so contents swapped between two files would show.
    ASSERT_NO_FATAL_FAILURE(Put(file.path, Pattern(file.size, static_cast<std::uint32_t>(i)),
                                When(i), file.attributes));
    ++i;
  }
  // The earliest time FAT can store; DOOM.EXE below gets the latest, the end of 2107 with 58
  // seconds.
  ASSERT_NO_FATAL_FAILURE(Put("/" + longest, Pattern(100, 99), {1980, 1, 1, 0, 0, 0}));
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Program Files"));
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Program Files/Hry řeší", When(3)));
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Program Files/Hry řeší/DOOM"));
  ASSERT_NO_FATAL_FAILURE(
      Put("/Program Files/Hry řeší/DOOM/DOOM.EXE", Pattern(20'000, 5), {2107, 12, 31, 23, 59, 58}));
  ASSERT_NO_FATAL_FAILURE(Put("/Program Files/Hry řeší/návod.txt", Pattern(300, 6)));
  ExpectClean();
}

TEST_F(Written, FoldersGrowClusterByCluster) {
  // 100 long names of three entries each: ten clusters of entries, and the root folder full.
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Mnoho souborů"));
  for (int i = 0; i < 100; ++i) {
    // "soubor číslo 0.txt" has 18 characters: two long-name entries and a short one. 100 files
    // make 300 entries, with "." and ".." 302, and at 32 a cluster that needs ten.
    ASSERT_NO_FATAL_FAILURE(Put("/Mnoho souborů/soubor číslo " + std::to_string(i) + ".txt",
                                Pattern(static_cast<std::size_t>(i * 13), i), When(i)));
  }
  // The root's 112 entries: the label's, two of "Mnoho souborů" and two of each "kořen N".
  int inRoot = 0;
  for (;; ++inRoot) {
    const std::string path = "/kořen " + std::to_string(inRoot);
    // Calls the writer directly, since Put would take the refusal that ends this loop for a
    // failure.
    const fat12::WriteResult result = writer_.PutFile("/", {Leaf(path), {}, When(inRoot)}, {});
    if (result.refusal == Refusal::kFolderFull) {
      EXPECT_EQ(result.path, "/");
      break;
    }
    ASSERT_TRUE(result.Ok()) << int(result.refusal);
    // No attributes were given above, and the file is expected to have the archive bit.
    meant_[path] = {false, {}, When(inRoot), kArchive};
  }
  // (112 - 3) / 2 is 54: those files and the 3 entries before them use 111, and the one left is
  // too few for a name that needs two.
  EXPECT_EQ(inRoot, (112 - 3) / 2) << "the root folder cannot grow";
  ExpectClean();
}

TEST_F(Written, RemovedEntriesAndClustersAreUsedAgain) {
  ASSERT_NO_FATAL_FAILURE(Put("/first.bin", Pattern(5'000, 1)));
  ASSERT_NO_FATAL_FAILURE(Put("/gap.bin", Pattern(3'000, 2)));
  ASSERT_NO_FATAL_FAILURE(Put("/last.bin", Pattern(4'000, 3)));
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Složka"));
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Složka/Vnořená"));
  ASSERT_NO_FATAL_FAILURE(Put("/Složka/Vnořená/hluboko.txt", Pattern(2'500, 4)));
  const std::uint64_t freeBefore = writer_.FreeBytes();
  // Asks in capitals for what was written as "/gap.bin", to show that the writer finds it
  // regardless of case.
  ASSERT_NO_FATAL_FAILURE(Remove("/GAP.BIN"));
  // Remove looked for "/GAP.BIN" in meant_ and found nothing, so the entry goes here.
  meant_.erase("/gap.bin");
  // 3,000 bytes took three clusters.
  EXPECT_EQ(writer_.FreeBytes(), freeBefore + 3 * 1'024);
  // Refused, so it frees nothing; the sum after the recursive removal depends on that.
  EXPECT_EQ(writer_.Remove("/Složka", false).refusal, Refusal::kNotEmpty);
  ASSERT_NO_FATAL_FAILURE(Remove("/Složka", true));
  // The gap's three clusters, one for each of the two folders, and three for the 2,500 bytes of
  // hluboko.txt.
  EXPECT_EQ(writer_.FreeBytes(), freeBefore + 3 * 1'024 + 2 * 1'024 + 3 * 1'024);
  // Fills the gap and goes on behind the last file: two runs of clusters.
  ASSERT_NO_FATAL_FAILURE(Put("/fragment.dat", Pattern(12'000, 5)));
  const auto node = fat12::FindNode(writer_.Tree(), "/fragment.dat");
  ASSERT_TRUE(node);
  const auto& entry = writer_.Tree().nodes[static_cast<std::size_t>(*node)].entry;
  EXPECT_GT(fat12::FileClusters(writer_.Area(), *writer_.Tree().volume, entry).runs.size(), 1u);
  ExpectClean();
}

TEST_F(Written, ReplacedOnlyWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(Put("/README.TXT", Pattern(5'000, 1)));
  const Bytes before(writer_.Area().begin(), writer_.Area().end());
  const fat12::WriteResult refused = writer_.PutFile("/", {"readme.txt", {}, When(3)}, {});
  EXPECT_EQ(refused.refusal, Refusal::kNameExists);
  // The path reported is spelled as on the disk, not as asked for.
  EXPECT_EQ(refused.path, "/README.TXT");
  EXPECT_TRUE(SameBytes(writer_.Area(), before));
  // Shrinks from five clusters to one, so fsck.fat would report the other four if they stayed
  // allocated.
  ASSERT_NO_FATAL_FAILURE(
      Put("/README.TXT", Pattern(700, 2), When(4), kArchive, IfExists::kReplace));
  ExpectClean();
}

TEST_F(Written, RenamedAndMoved) {
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Hry"));
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Hry/Akční"));
  ASSERT_NO_FATAL_FAILURE(Put("/Hry/Akční/doom.exe", Pattern(3'000, 1)));
  ASSERT_NO_FATAL_FAILURE(Mkdir("/Archiv"));
  ASSERT_NO_FATAL_FAILURE(Put("/a.txt", Pattern(10, 2)));
  ASSERT_NO_FATAL_FAILURE(Put("/b.txt", Pattern(20, 3)));
  // A short name given a long one, a case-only rename, a move across folders.
  ASSERT_NO_FATAL_FAILURE(Move("/a.txt", "/Dlouhé jméno souboru.txt"));
  // Must not be refused as a clash with the file's own old name.
  ASSERT_NO_FATAL_FAILURE(Move("/b.txt", "/B.TXT"));
  ASSERT_NO_FATAL_FAILURE(Move("/Hry/Akční/doom.exe", "/Archiv/DOOM2.EXE"));
  // A folder moved under another: its ".." follows (fsck.fat checks it).
  ASSERT_NO_FATAL_FAILURE(Move("/Hry/Akční", "/Archiv/Staré akční hry"));
  // Written through the new path, so the moved folder must still take entries.
  ASSERT_NO_FATAL_FAILURE(Put("/Archiv/Staré akční hry/quake.exe", Pattern(1'500, 4)));
  // Takes a file and a subfolder with its own file along, so paths two levels down change as well.
  ASSERT_NO_FATAL_FAILURE(Move("/Archiv", "/Hry/Archiv"));
  ExpectClean();

  // These refusals come after a full check, and the ExpectClean at the end also shows that they
  // changed nothing.
  EXPECT_EQ(writer_.Move("/Hry", "/Hry/Archiv", "Hry", {}).refusal, Refusal::kIntoItself);
  EXPECT_EQ(writer_.Move("/B.TXT", "/", "Dlouhé JMÉNO souboru.txt", {}).refusal,
            Refusal::kNameExists);
  // A file may not replace a folder, not even with kReplace.
  EXPECT_EQ(writer_.Move("/B.TXT", "/", "hry", IfExists::kReplace).refusal,
            Refusal::kCannotReplace);
  ASSERT_NO_FATAL_FAILURE(Move("/B.TXT", "/Dlouhé jméno souboru.txt", IfExists::kReplace));
  ExpectClean();
}

// The same changes by mtools on the same new disk: the reader lists both disks the same.
TEST_F(Written, AsMtoolsMakesTheSameChanges) {
  // Both sides start from the same bytes, so a difference at the end comes from the changes.
  const Bytes fresh = FreshArea();
  writer_ = Open(fresh);
  const fs::path image = dir_ / "mtools.img";
  WriteBytes(image, fresh);
  const auto host = [this](const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / "host" / name;
    fs::create_directories(path.parent_path());
    WriteBytes(path, bytes);
    // mcopy -m keeps the time: local time, as DOS keeps it.
    std::tm when{};
    // tm counts years from 1900 and months from 0, so this is 3 February 2001, the same as `time`
    // below.
    when.tm_year = 2001 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 6;
    // Lets mktime work out daylight saving; a wrong fixed value could shift the hour that mcopy
    // stores.
    when.tm_isdst = -1;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(
                                  std::chrono::system_clock::from_time_t(std::mktime(&when))));
    return Quoted(path.string());
  };
  const fat12::DosTime time{2001, 2, 3, 4, 5, 6};
  const std::string in = " -i " + Quoted(image.string()) + " ";
  // ASSERT needs a function returning void, and when it fails it leaves this lambda and not the
  // test.
  const auto mtools = [](const std::string& command) {
    ASSERT_TRUE(RunFatTool(command)) << command;
  };
  struct FileStep {
    const char* folder;
    const char* name;
    Bytes bytes;
  } const files[] = {
      {"/", "README.TXT", Pattern(600, 1)},
      {"/", "Žluťoučký kůň.doc", Pattern(3'000, 2)},
      {"/Hry řeší", "Logické hry.TXT", Pattern(700, 3)},
      {"/Hry řeší", "smazat.bin", Pattern(9'000, 4)},
      {"/Hry řeší", "PRINCE.EXE", Pattern(17, 5)},
  };
  ASSERT_TRUE(writer_.MakeFolder("/", "Hry řeší", time).Ok());
  mtools("mmd" + in + Quoted("::/Hry řeší"));
  for (const FileStep& file : files) {
    ASSERT_TRUE(writer_.PutFile(file.folder, {file.name, file.bytes, time}, {}).Ok());
    const std::string folder = file.folder;
    // The slash at the end names the target as a folder to copy into.
    mtools("mcopy -m" + in + host(file.name, file.bytes) + " " +
           Quoted(folder == "/" ? "::/" : "::" + folder + "/"));
  }
  // Removed between the other changes, so that the later ones meet a freed entry and freed
  // clusters.
  ASSERT_TRUE(writer_.Remove("/Hry řeší/smazat.bin", false).Ok());
  mtools("mdel" + in + Quoted("::/Hry řeší/smazat.bin"));
  ASSERT_TRUE(writer_.Move("/README.TXT", "/", "Čti mě.txt", {}).Ok());
  mtools("mren" + in + "::/README.TXT " + Quoted("::/Čti mě.txt"));
  ASSERT_TRUE(writer_.Move("/Hry řeší/PRINCE.EXE", "/", "PRINCE.EXE", {}).Ok());
  mtools("mmove" + in + Quoted("::/Hry řeší/PRINCE.EXE") + " ::/");

  const Bytes theirs = ReadBytes(image);
  const fat12::DiskTree ours = fat12::ReadDiskTree(writer_.Area());
  const fat12::DiskTree mtoolsTree = fat12::ReadDiskTree(theirs);
  ASSERT_FALSE(ours.Damaged());
  ASSERT_FALSE(mtoolsTree.Damaged());
  // Equal counts, together with finding each mtools node in our tree, leave no room for an extra
  // entry on our side.
  ASSERT_EQ(ours.nodes.size(), mtoolsTree.nodes.size());
  for (const fat12::Node& node : mtoolsTree.nodes) {
    SCOPED_TRACE(node.path);
    const auto mine = fat12::FindNode(ours, node.path);
    ASSERT_TRUE(mine && *mine >= 0);
    const fat12::Node& same = ours.nodes[static_cast<std::size_t>(*mine)];
    // The trees are compared, not the images: the two writers may place entries and clusters
    // differently.
    EXPECT_EQ(same.path, node.path);
    EXPECT_EQ(same.entry.attributes, node.entry.attributes);
    EXPECT_EQ(same.entry.size, node.entry.size);
    if (node.entry.IsFolder()) continue;  // mmd dates a folder with the time it runs
    EXPECT_EQ(same.entry.modified, node.entry.modified);
    // The same reader fetches both, each from its own disk and with its own volume data, as the
    // cluster chains may differ.
    EXPECT_TRUE(SameBytes(fat12::ReadFileBytes(writer_.Area(), *ours.volume, same.entry).bytes,
                          fat12::ReadFileBytes(theirs, *mtoolsTree.volume, node.entry).bytes));
  }
}

// A disk made by mkfs.fat and filled by mtools, with deleted entries and a fragmented file.
TEST_F(Written, IntoADiskMtoolsFilled) {
  const fs::path image = dir_ / "sample.img";
  MakeSampleFloppy(image, dir_.Path());
  writer_ = Open(ReadBytes(image));
  // What it holds, as mtools reads it.
  const MdirListing mdir = Mdir(image);
  const auto attributes = Mattrib(image);
  const fs::path out = dir_ / "sample-files";
  fs::create_directory(out);
  ASSERT_TRUE(CopyOutWithMtools(image, out));
  for (const MdirEntry& entry : mdir.entries) {
    Meant& meant = meant_[entry.path];
    meant.folder = entry.folder;
    if (!entry.folder) meant.bytes = ReadBytes(CopiedByMtools(out, entry.path));
    // Cut from a date such as "1994-05-12": the year at 0, the month at 5, the day at 8. The
    // seconds stay 0, as ExpectToolsRead does not compare them.
    meant.modified = {std::stoi(entry.date.substr(0, 4)),
                      std::stoi(entry.date.substr(5, 2)),
                      std::stoi(entry.date.substr(8, 2)),
                      entry.hour,
                      entry.minute,
                      0};
    // value() throws if mattrib did not list the path, which ends the test instead of expecting a
    // wrong attribute.
    meant.attributes = AttributesListed(attributes, entry.path).value();
  }
  ASSERT_NO_FATAL_FAILURE(Put("/MANY/nový soubor.txt", Pattern(900, 1)));
  ASSERT_NO_FATAL_FAILURE(Put("/MANY/soubor-007.txt", Pattern(30, 2)));
  ASSERT_NO_FATAL_FAILURE(Remove("/Hry řeší", true));
  // An existing file goes into a folder that is already in use and has just been given two new
  // ones.
  ASSERT_NO_FATAL_FAILURE(Move("/fragment.dat", "/MANY/fragment.dat"));
  ASSERT_NO_FATAL_FAILURE(
      Put("/README.TXT", Pattern(4'000, 3), When(5), kArchive, IfExists::kReplace));
  ExpectClean();
}

// Entries past the end-of-folder mark are none; one written at the mark must not bring the old
// bytes behind it back to life.
TEST_F(Written, NothingBehindTheEndMarkComesBack) {
  Fat12Image disk("NO NAME");
  Fat12Image::Folder root = disk.Root();
  disk.AddFile(root, "FIRST   TXT", u"", Pattern(100, 1));
  // root.next is the slot of the end mark, so the ghost entry goes one slot behind it, where a
  // reader that stops at the mark does not see it.
  Fat12Image::Folder behind{{}, root.next + 1};
  disk.Put(behind, {ShortEntry("GHOST   TXT", kArchive, 0, 0)});
  Bytes area = disk.Data();
  // The writer is given an area of the full data size, so what the built image lacks is filled
  // with the blank byte.
  area.resize(vrx::kDataSize, vrx::kBlankDataByte);
  writer_ = Open(area);
  meant_["/FIRST.TXT"] = {false, Pattern(100, 1), {1994, 5, 12, 13, 45, 10}, kArchive};
  // The new entry takes the place of the end mark. Unless the folder is ended again behind it,
  // GHOST.TXT would be the next entry read.
  ASSERT_NO_FATAL_FAILURE(Put("/NEW.TXT", Pattern(10, 2)));
  // FIRST.TXT and NEW.TXT; a third node would be the ghost.
  EXPECT_EQ(fat12::ReadDiskTree(writer_.Area()).nodes.size(), 2u);
  ExpectToolsRead(writer_.Area(), meant_, dir_.Path());
}

// A 1.44 MB floppy whose image was cut to the disk area: its clusters behind the cut are none
// of the disk's, and are never given to a file.
TEST_F(Written, ADiskCutShortGivesOnlyTheClustersItHas) {
  const fs::path image = dir_ / "big.img";
  ASSERT_TRUE(RunFatTool(Quoted(FindMkfsFat().string()) + " -C -F 12 " + Quoted(image.string()) +
                         " 1440 >/dev/null"));
  const Bytes area = Slice(ReadBytes(image), 0, vrx::kDataSize);
  writer_ = Open(area);
  // One sector a cluster from sector 33 on (1 reserved, 2 FATs of 9, 14 of root folder).
  const std::uint64_t inside = (vrx::kDataSize - 33 * 512) / 512 * 512;
  EXPECT_EQ(writer_.FreeBytes(), inside);
  // Takes the last free cluster too, so a cluster handed out from behind the cut would show in the
  // bytes copied back.
  const Bytes bytes = Pattern(inside, 7);
  ASSERT_TRUE(writer_.PutFile("/", {"all.bin", bytes, When(1)}, {}).Ok());
  // One byte needs a whole cluster, and none is left.
  const fat12::WriteResult more = writer_.PutFile("/", {"more.bin", Pattern(1, 1), When(1)}, {});
  EXPECT_EQ(more.refusal, Refusal::kNoSpace);
  const fat12::DiskTree tree = fat12::ReadDiskTree(writer_.Area());
  EXPECT_FALSE(tree.Damaged());
  WriteBytes(image, Bytes(writer_.Area().begin(), writer_.Area().end()));
  const fs::path copied = dir_ / "all.bin";
  ASSERT_TRUE(RunFatTool("mcopy -n -i " + Quoted(image.string()) + " ::/all.bin " +
                         Quoted(copied.string())));
  EXPECT_TRUE(SameBytes(ReadBytes(copied), bytes));
}

TEST_F(Written, APlanTellsTheSpaceBeforeAnythingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(Put("/README.TXT", Pattern(5'000, 1)));
  const Bytes before(writer_.Area().begin(), writer_.Area().end());
  WriteBytes(dir_ / "before.img", before);
  const std::uint64_t free = Mdir(dir_ / "before.img").bytesFree;
  // The writer's count of free bytes must agree with mdir's, as the sums below are built on it.
  ASSERT_EQ(writer_.FreeBytes(), free);

  // The second and third items go into a folder that exists only in the plan, so the plan must
  // count its own earlier items as present.
  const std::vector<fat12::PlannedItem> fits = {
      {"/", "Nová složka", true, 0},
      {"/Nová složka", "jedna.bin", false, 1'500},
      {"/Nová složka", "dvě.bin", false, 0},
      {"/", "readme.txt", false, 100},  // replaces README.TXT's five clusters by one
  };
  const fat12::Plan plan = writer_.PlanAdditions(fits);
  EXPECT_TRUE(plan.refusal.Ok());
  EXPECT_TRUE(plan.fits);
  // Four clusters needed against five freed: the need is given as 0, not as a negative number.
  EXPECT_EQ(plan.space, (fat12::Space{0, free})) << "1 + 2 + 0 + 1 clusters, 5 freed";
  // The file to be replaced is named as the disk spells it, though the plan said "readme.txt".
  EXPECT_EQ(plan.replaced, std::vector<std::string>{"/README.TXT"});

  const std::vector<fat12::PlannedItem> tooMuch = {
      {"/", "Velká", true, 0},
      {"/Velká", "a.bin", false, free - 2'000},
      {"/Velká", "b.bin", false, 4'000},
      {"/", "c.bin", false, 1},
  };
  const fat12::Plan full = writer_.PlanAdditions(tooMuch);
  EXPECT_TRUE(full.refusal.Ok());
  EXPECT_FALSE(full.fits);
  EXPECT_EQ(full.space.free, free);
  // Each file is rounded up by itself. As `free` is a whole number of clusters, free - 2,000
  // becomes free - 1,024, and the sum is free + 5,120.
  EXPECT_EQ(full.space.needed, 1'024 + (free - 2'000 + 1'023) / 1'024 * 1'024 + 4'096 + 1'024);

  // A planned folder cannot take the place of an existing file, though a planned file could.
  const std::vector<fat12::PlannedItem> refused = {{"/", "README.TXT", true, 0}};
  EXPECT_EQ(writer_.PlanAdditions(refused).refusal.refusal, Refusal::kCannotReplace);
  const std::vector<fat12::PlannedItem> badName = {{"/", "a:b", false, 0}};
  EXPECT_EQ(writer_.PlanAdditions(badName).refusal.refusal, Refusal::kBadName);
  EXPECT_TRUE(SameBytes(writer_.Area(), before)) << "a plan writes nothing";
}

// The sectors a change touched: FAT and root sectors and the data, as the layout places them.
TEST(WrittenSectors, OnlyThoseTheChangeTouched) {
  const Bytes fresh = FreshArea();
  DiskWriter writer = Open(fresh);
  EXPECT_TRUE(writer.ChangedSectors().empty());
  ASSERT_TRUE(writer.PutFile("/", {"PRINCE.EXE", Pattern(3'000, 1), When(1)}, {}).Ok());
  // FAT entries 2 to 4 in the first sector of each FAT (sectors 1 and 4), the root folder's
  // first sector (7), and clusters 2 to 4, sectors 14 to 19; nothing else.
  const std::vector<fat12::ByteRange> expected = {
      {512, 512}, {4 * 512, 512}, {7 * 512, 512}, {14 * 512, 6 * 512}};
  EXPECT_EQ(writer.ChangedSectors(), expected);
  // Those sectors written over the old disk give the new one.
  Bytes patched = fresh;
  // This is how a caller can bring an old copy up to date without writing the whole disk.
  for (const fat12::ByteRange& run : writer.ChangedSectors()) {
    std::copy_n(writer.Area().begin() + static_cast<std::ptrdiff_t>(run.offset), run.length,
                patched.begin() + static_cast<std::ptrdiff_t>(run.offset));
  }
  EXPECT_TRUE(SameBytes(patched, Bytes(writer.Area().begin(), writer.Area().end())));
  // Still the disk it was opened on, and no other.
  EXPECT_TRUE(writer.OpenedOn(fresh));
  Bytes other = fresh;
  // A single bit in the last byte is enough to make it another disk.
  other[vrx::kDataSize - 1] ^= 1;
  EXPECT_FALSE(writer.OpenedOn(other));
  // Refers to the bytes the writer was opened on, so even its own current content does not count.
  EXPECT_FALSE(writer.OpenedOn(patched));
}

// ---- Refusals: each leaves the disk as it was ----

struct RefusalRow {
  // RowName makes the name of the test case from this.
  const char* name;
  // Runs on a disk made by Prepared and returns what the writer answered, so a row can use any of
  // its methods.
  std::function<fat12::WriteResult(DiskWriter&)> change;
  Refusal refusal;
  // The path expected in the result: the existing entry as the disk spells it for a clash, the
  // path as asked for when it is missing, the bare name for a bad name.
  const char* path;
};

// Holds the folder "/Hry" with the folder "Akční" and the file "README.TXT" in it; the rows below
// count on these spellings.
DiskWriter Prepared() {
  DiskWriter writer = Open(FreshArea());
  EXPECT_TRUE(writer.MakeFolder("/", "Hry", When(1)).Ok());
  EXPECT_TRUE(writer.MakeFolder("/Hry", "Akční", When(1)).Ok());
  EXPECT_TRUE(writer.PutFile("/Hry", {"README.TXT", Pattern(10, 1), When(1)}, {}).Ok());
  return writer;
}

fat12::NewFile File(const char* name, std::size_t size = 10) {
  // Static so that the bytes outlive the call. The next call overwrites them, so use one result
  // before making another.
  static Bytes bytes;
  bytes = Pattern(size, 3);
  return {name, bytes, When(2)};
}

// Case is ignored but accents are not: "AKČNÍ" meets "Akční", while "Akcni" finds nothing. Rows
// with kReplace show refusals that permission to replace does not lift.
const RefusalRow kRefusals[] = {
    {"IntoAFolderThatIsNot", [](DiskWriter& w) { return w.PutFile("/Nic", File("a"), {}); },
     Refusal::kNoSuchPath, "/Nic"},
    {"IntoAFile", [](DiskWriter& w) { return w.PutFile("/Hry/README.TXT", File("a"), {}); },
     Refusal::kNotAFolder, "/Hry/README.TXT"},
    {"ABadName", [](DiskWriter& w) { return w.PutFile("/", File("a:b"), {}); }, Refusal::kBadName,
     "a:b"},
    {"ANameThatExists", [](DiskWriter& w) { return w.PutFile("/Hry", File("readme.TXT"), {}); },
     Refusal::kNameExists, "/Hry/README.TXT"},
    {"AFileOverAFolder",
     [](DiskWriter& w) { return w.PutFile("/Hry", File("AKČNÍ"), IfExists::kReplace); },
     Refusal::kCannotReplace, "/Hry/Akční"},
    {"AFolderThatExists", [](DiskWriter& w) { return w.MakeFolder("/", "HRY", When(1)); },
     Refusal::kNameExists, "/Hry"},
    {"AFileLargerThanTheFreeSpace",
     [](DiskWriter& w) { return w.PutFile("/", File("big", w.FreeBytes() + 1), {}); },
     Refusal::kNoSpace, "/big"},
    {"RemovingWhatIsNot", [](DiskWriter& w) { return w.Remove("/Hry/nic", true); },
     Refusal::kNoSuchPath, "/Hry/nic"},
    {"RemovingANameThatDiffersInALetter",
     [](DiskWriter& w) { return w.Remove("/hry/Akcni", true); }, Refusal::kNoSuchPath,
     "/hry/Akcni"},
    {"RemovingTheRoot", [](DiskWriter& w) { return w.Remove("/", true); }, Refusal::kRootFolder,
     "/"},
    {"RemovingAFullFolder", [](DiskWriter& w) { return w.Remove("/Hry", false); },
     Refusal::kNotEmpty, "/Hry"},
    {"MovingTheRoot", [](DiskWriter& w) { return w.Move("/", "/Hry", "x", {}); },
     Refusal::kRootFolder, "/"},
    {"MovingAFolderIntoItsOwn", [](DiskWriter& w) { return w.Move("/Hry", "/Hry/Akční", "x", {}); },
     Refusal::kIntoItself, "/Hry"},
    {"MovingOntoAFolder",
     [](DiskWriter& w) { return w.Move("/Hry/README.TXT", "/", "hry", IfExists::kReplace); },
     Refusal::kCannotReplace, "/Hry"},
    {"MovingToABadName", [](DiskWriter& w) { return w.Move("/Hry", "/", "Hry.", {}); },
     Refusal::kBadName, "Hry."},
};

class Refused : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Refused, WithTheReasonAndNothingChanged) {
  DiskWriter writer = Prepared();
  const Bytes before(writer.Area().begin(), writer.Area().end());
  // Not empty here, as Prepared has already written; a refused change must leave this list as it
  // is, too.
  const auto changed = writer.ChangedSectors();
  const fat12::WriteResult result = GetParam().change(writer);
  EXPECT_EQ(result.refusal, GetParam().refusal);
  EXPECT_EQ(result.path, GetParam().path);
  EXPECT_TRUE(SameBytes(writer.Area(), before));
  EXPECT_EQ(writer.ChangedSectors(), changed);
}

INSTANTIATE_TEST_SUITE_P(Changes, Refused, ::testing::ValuesIn(kRefusals), RowName());

TEST(WriterRefusal, NoSpaceTellsWhatIsNeededAndWhatIsFree) {
  DiskWriter writer = Open(FreshArea());
  const std::uint64_t free = writer.FreeBytes();
  // 713 clusters of 1,024 bytes.
  EXPECT_EQ(free, 713u * 1'024);
  const fat12::WriteResult result = writer.PutFile("/", File("big", free + 1), {});
  // One byte too many costs a whole cluster, so the need is free + 1,024 and not free + 1.
  EXPECT_EQ(result.space, (fat12::Space{free + 1'024, free}));
}

TEST(WriterRefusal, AFolderThatMustGrowOnAFullDisk) {
  DiskWriter writer = Open(FreshArea());
  ASSERT_TRUE(writer.MakeFolder("/", "PLNA", When(1)).Ok());
  // "." and ".." and 30 short names fill its one cluster of 32 entries.
  for (int i = 0; i < 30; ++i) {
    const std::string name = "F" + std::to_string(i);
    ASSERT_TRUE(writer.PutFile("/PLNA", {name, {}, When(1)}, {}).Ok());
  }
  // Goes into the root, so that PLNA gets no new entry and stays exactly full.
  ASSERT_TRUE(writer.PutFile("/", File("fill", writer.FreeBytes()), {}).Ok());
  ASSERT_EQ(writer.FreeBytes(), 0u);
  const Bytes before(writer.Area().begin(), writer.Area().end());
  // An empty file needs no cluster for data, but its entry would be the 33rd in PLNA, so the
  // folder itself has to grow.
  const fat12::WriteResult result = writer.PutFile("/PLNA", {"EMPTY", {}, When(1)}, {});
  EXPECT_EQ(result.refusal, Refusal::kNoSpace);
  EXPECT_EQ(result.space, (fat12::Space{1'024, 0})) << "a cluster for the folder's entries";
  EXPECT_TRUE(SameBytes(writer.Area(), before));
}

TEST(WriterRefusal, FoldersNoDeeperThanTheReaderEnters) {
  DiskWriter writer = Open(FreshArea());
  std::string path = "/";
  for (int depth = 1; depth <= fat12::kMaxDepth; ++depth) {
    ASSERT_TRUE(writer.MakeFolder(path, "D", When(1)).Ok()) << depth;
    // When the loop ends, `path` is a folder at depth kMaxDepth, the deepest allowed.
    path = fat12::ChildPath(path, "D");
  }
  EXPECT_EQ(writer.MakeFolder(path, "D", When(1)).refusal, Refusal::kTooDeep);
  ASSERT_TRUE(writer.MakeFolder("/", "E", When(1)).Ok());
  ASSERT_TRUE(writer.MakeFolder("/E", "F", When(1)).Ok());
  // Dropping the last "/D" leaves a folder one level higher. E itself would fit there, but F
  // inside it would lie one level too deep, so a move must count what it carries.
  EXPECT_EQ(writer.Move("/E", path.substr(0, path.size() - 2), "E", {}).refusal, Refusal::kTooDeep);
  EXPECT_FALSE(fat12::ReadDiskTree(writer.Area()).Damaged());
}

// ---- Damaged disks are never written ----

struct DamagedRow {
  const char* name;
  // Changes the otherwise sound image in one place; the cluster numbers it uses are those set up
  // in the test below.
  std::function<void(Fat12Image&)> damage;
  fat12::Problem problem;
  // Where the damage is expected to be reported; empty when it concerns the whole disk and not an
  // entry.
  const char* path;
};

// GAME.EXE has clusters 2 to 4. Setting entry 3 to 2 sends its chain round in a circle, and
// setting it to 0 leads it into a cluster marked free.
const DamagedRow kDamaged[] = {
    {"ChainLoops", [](Fat12Image& d) { d.SetFat(3, 2); }, fat12::Problem::kChainLoops, "/GAME.EXE"},
    {"ChainRunsIntoAFreeCluster", [](Fat12Image& d) { d.SetFat(3, 0); }, fat12::Problem::kChainFree,
     "/GAME.EXE"},
    {"FolderContainsItself",
     [](Fat12Image& d) {
       // Slot 2 of SUB's cluster 10, behind "." and ".."; the new entry names cluster 10 again, so
       // SUB contains itself.
       Fat12Image::Folder folder{{10}, 2};
       d.Put(folder, {ShortEntry("LOOP", kFolderAttribute, 10, 0)});
     },
     fat12::Problem::kFolderLoop, "/HRY/SUB/LOOP"},
    // The reader lists both files; freeing either would give the other's bytes away.
    {"TwoFilesShareAChain",
     [](Fat12Image& d) {
       // The entry starts at cluster 2, where GAME.EXE starts, and has the same size, so each file
       // looks sound on its own.
       Fat12Image::Folder root{{}, 2};  // after GAME.EXE and HRY
       d.Put(root, {ShortEntry("TWIN    EXE", kArchive, 2, 3'000)});
     },
     fat12::Problem::kCrossLinked, "/TWIN.EXE"},
    {"NoFat12BootSector", [](Fat12Image& d) { d.Data()[12] = 0; }, fat12::Problem::kSectorSize, ""},
};

class DamagedDisk : public ::testing::TestWithParam<DamagedRow> {};

TEST_P(DamagedDisk, IsRefusedWithTheDamage) {
  Fat12Image disk("DAMAGED");
  Fat12Image::Folder root = disk.Root();
  disk.AddFile(root, "GAME    EXE", u"", Pattern(3'000, 1));
  Fat12Image::Folder games = disk.AddFolder(root, "HRY", u"", 1);
  // The rows of kDamaged name clusters by number; this and the check for SUB stop the test if the
  // builder places them elsewhere.
  ASSERT_EQ(games.clusters.front(), 5);
  // Takes clusters 6 to 9, so that SUB gets cluster 10.
  disk.NewClusters(4);  // up to cluster 9
  Fat12Image::Folder sub = disk.AddFolder(games, "SUB", u"", 1);
  ASSERT_EQ(sub.clusters.front(), 10);
  // Comes last, because the builder would otherwise go on working on a damaged image.
  GetParam().damage(disk);
  Bytes area = disk.Data();
  area.resize(vrx::kDataSize, vrx::kBlankDataByte);

  const fat12::OpenedDisk opened = DiskWriter::Open(area);
  // No writer is handed out, so there is nothing through which a damaged disk could be changed.
  EXPECT_FALSE(opened.writer);
  EXPECT_EQ(opened.result.refusal, Refusal::kDamaged);
  EXPECT_EQ(opened.result.damage, (fat12::Damage{GetParam().problem, GetParam().path}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedDisk, ::testing::ValuesIn(kDamaged), RowName());

}  // namespace
