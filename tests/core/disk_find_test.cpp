// Finding disks in a container, and reading one disk's files: matches in position order with
// the listing's own lines, what is searched and what not, damage, progress and cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "actions/disk_files.h"
#include "container/scan.h"
#include "container/slot_reader.h"
#include "diskimage/disk_files.h"
#include "diskimage/disk_find.h"
#include "tests/core/find_recorder.h"
#include "tests/core/listing_recorder.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/same_bytes.h"
#include "tests/support/table_rows.h"

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using diskimage::FindMatch;
using What = FindMatch::What;
using namespace testing_support;
using Folder = Fat12Image::Folder;

// "HRY DISK": README.TXT, and "Hry řeší" with PRINCE.EXE and "Doom II.exe".
Bytes GamesDisk() {
  // Tests below count on this order. README.TXT, the folder, PRINCE.EXE and Doom II.exe are nodes
  // 0 to 3 of the tree, and their clusters follow one another from the start of the data area.
  Fat12Image disk("HRY DISK");
  Folder root = disk.Root();
  disk.AddFile(root, "README  TXT", u"", Pattern(100, 1));
  Folder games = disk.AddFolder(root, "HRYRES~1", u"Hry řeší");
  disk.AddFile(games, "PRINCE  EXE", u"", Pattern(3'000, 2));
  disk.AddFile(games, "DOOMII~1EXE", u"Doom II.exe", Pattern(5'000, 3));
  return disk.Data();
}

// "TOOLS": a folder that contains itself after a file that matches "*.exe".
Bytes SelfContainingFolderDisk() {
  Fat12Image disk("TOOLS");
  Folder root = disk.Root();
  Folder loop = disk.AddFolder(root, "LOOP");
  disk.AddFile(loop, "FORMAT  EXE", u"", Pattern(10, 4));
  // The entry's first cluster is LOOP's own, so reading AGAIN as a folder leads back into LOOP. It
  // is put after FORMAT.EXE, which is therefore met before the loop is.
  disk.Put(loop, {ShortEntry("AGAIN", kFolderAttribute, loop.clusters.front(), 0)});
  return disk.Data();
}

using Collector = FindRecorder;

// A container of four disks, positions 0 to 3: FAT12, SDOS, blank, and FAT12 with a folder loop.
// The constructor writes it afresh for each test, so a test may append to the file or point
// `container_` elsewhere before it calls Run.
class Find : public ::testing::Test {
 protected:
  Find() {
    Bytes container = MakeSlot(MakeSlotHeader("Sbírka her", '1'), GamesDisk());
    Append(container,
           MakeSlot(MakeSlotHeader("Hry pro Didaktik", '2'), MakeSdosImage("GAMES", 80, 9, true)));
    Append(container, MakeBlankSlot());
    Append(container, MakeSlot({}, SelfContainingFolderDisk()));
    WriteBytes(container_, container);
  }

  // Searches whatever `container_` names at the time of the call and leaves the outcome in
  // `result_`, which the next Run overwrites. The default of -1 lets the search go to its end.
  // `pattern` must compile, since the optional is dereferenced unchecked.
  Collector Run(const std::string& pattern, int cancelAfter = -1) {
    Collector collector;
    collector.cancelAfter = cancelAfter;
    result_ = diskimage::FindInContainer(container_, *diskimage::NamePattern::Compile(pattern),
                                         collector);
    return collector;
  }

  // Declared before `container_`, whose initializer uses it: members are initialized in the order
  // of their declaration.
  TempDir dir_;
  fs::path container_ = dir_ / "disky.vrx";
  diskimage::FindResult result_;
};

TEST_F(Find, NamesLabelsFilesAndFoldersInPositionOrder) {
  // Without a wildcard the pattern may stand anywhere in a name, and case does not count. A match
  // on the disk itself has an empty path.
  const Collector c = Run("hry");
  EXPECT_EQ(c.found,
            (std::vector<Found>{
                {0, What::kDisk, ""}, {0, What::kFolder, "/Hry řeší"}, {1, What::kDisk, ""}}))
      << "the label \"Sbírka her\" does not hold \"hry\"; the name does";
  EXPECT_TRUE(result_.scan.opened);
  EXPECT_EQ(result_.scan.diskCount, 4);
  EXPECT_FALSE(result_.cancelled);
}

TEST_F(Find, EachMatchCarriesTheListingsLine) {
  const Collector c = Run("hry");
  Bytes buffer = MakeWorkingBuffer(1);
  ListingRecorder listing(AsBuffer(buffer));
  vrx::ScanContainer(container_, AsBuffer(buffer), {}, listing);
  // Disk 0 matched twice, by its name and by its folder, so its line comes twice. The expected
  // lines come from a scan of the same file, not from fixed texts.
  EXPECT_EQ(c.lines,
            (std::vector<std::string>{listing.lines[0], listing.lines[0], listing.lines[1]}));
}

TEST_F(Find, WildcardsMatchWholeNamesOfEveryDisk) {
  EXPECT_EQ(Run("*.exe").found, (std::vector<Found>{{0, What::kFile, "/Hry řeší/PRINCE.EXE"},
                                                    {0, What::kFile, "/Hry řeší/Doom II.exe"},
                                                    {3, What::kFile, "/LOOP/FORMAT.EXE"}}));
  EXPECT_EQ(Run("doom*").found, (std::vector<Found>{{0, What::kFile, "/Hry řeší/Doom II.exe"}}));
  // On disk 0 both HRYRES~1 and DOOMII~1.EXE would fit this pattern.
  EXPECT_TRUE(Run("*~1*").found.empty()) << "the short name of a long-named file does not count";
  EXPECT_EQ(Run("PRINCE.EXE").found,
            (std::vector<Found>{{0, What::kFile, "/Hry řeší/PRINCE.EXE"}}));
}

TEST_F(Find, PathPatterns) {
  const std::vector<Found> prince = {{0, What::kFile, "/Hry řeší/PRINCE.EXE"}};
  // A wildcard in one part makes the other parts whole names too: "hry resi" is all of "Hry řeší"
  // with its accents folded, while "resi" two lines on is only its end.
  EXPECT_EQ(Run("hry resi/p*").found, prince);
  EXPECT_EQ(Run("*resi/p*").found, prince);
  EXPECT_TRUE(Run("resi/p*").found.empty()) << "a folder's name is matched from its start";
  EXPECT_EQ(Run("/readme.txt").found, (std::vector<Found>{{0, What::kFile, "/README.TXT"}}));
  EXPECT_TRUE(Run("/prince.exe").found.empty()) << "a leading slash stands for the root";
  // With no wildcard at all each part may again be a piece of a name, so "resi" is found inside
  // "Hry řeší".
  EXPECT_EQ(Run("resi/prince").found, prince);
}

TEST_F(Find, UnknownDisksHaveNoNameOrLabel) {
  EXPECT_TRUE(Run("unknown").found.empty());
  // The question mark stands for one character, and FORMAT.EXE has four after "FORMAT", so disk 3
  // does not match either.
  EXPECT_TRUE(Run("format?").found.empty());
}

TEST_F(Find, DamageIsReportedAndWhatCameBeforeStands) {
  const Collector c = Run("format");
  EXPECT_EQ(c.found, (std::vector<Found>{{3, What::kFile, "/LOOP/FORMAT.EXE"}}));
  ASSERT_EQ(c.damaged.size(), 1u);
  EXPECT_EQ(c.damaged[0].first, 3);
  // The damage bears the path of the entry that closes the loop, not that of the folder it leads
  // back to.
  EXPECT_EQ(c.damaged[0].second, (fat12::Damage{fat12::Problem::kFolderLoop, "/LOOP/AGAIN"}));
}

TEST_F(Find, ProgressForEveryDisk) {
  const Collector c = Run("nothing at all");
  // Each pair is a position and the number of disks. The total is known from the first call, and
  // disks without a match are reported as well.
  EXPECT_EQ(c.progress, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
}

TEST_F(Find, CancelStopsTheSearchAtOnce) {
  const Collector c = Run("*", 2);
  EXPECT_EQ(c.found.size(), 2u);
  EXPECT_TRUE(result_.cancelled);
  // Disk 0 alone has more than two matches for "*", so the search ends there and disk 1 is never
  // announced.
  EXPECT_EQ(c.progress.size(), 1u);
}

TEST_F(Find, AContainerThatCannotBeOpened) {
  container_ = dir_ / "missing.vrx";
  const Collector c = Run("hry");
  EXPECT_FALSE(result_.scan.opened);
  EXPECT_EQ(result_.scan.listing.kind, vrx::FailureKind::kOpenContainer);
  EXPECT_TRUE(c.found.empty());
}

TEST_F(Find, ALastDiskCutShortIsSearchedAsFarAsItGoes) {
  // Only the slot header and the boot sector of a fifth disk: its FAT is not there.
  Bytes container = ReadBytes(container_);
  // The slot's header is empty, so the match on "hry" at position 4 can only come from the name in
  // the boot sector.
  Append(container, Slice(MakeSlot({}, GamesDisk()), 0, vrx::kProbeSize + 100));
  WriteBytes(container_, container);
  const Collector c = Run("hry");
  EXPECT_EQ(c.found.back(), (Found{4, What::kDisk, ""}));
  ASSERT_FALSE(c.damaged.empty());
  // The last entry is the one to check, because damage on earlier disks is reported first. With no
  // FAT to read, the root itself is named.
  EXPECT_EQ(c.damaged.back(),
            (std::pair<int, fat12::Damage>{4, {fat12::Problem::kUnreadable, "/"}}));
}

// ---- One disk's files ----

struct FilesCase {
  const char* name;
  int position;
  diskimage::DiskFilesStatus status;
  std::string_view reason;
};
using testing_support::PrintTo;

const FilesCase kFilesCases[] = {
    {"Fat12", 0, diskimage::DiskFilesStatus::kRead, ""},
    {"Sdos", 1, diskimage::DiskFilesStatus::kSdos,
     "the files of this kind of disk cannot be shown"},
    {"Unknown", 2, diskimage::DiskFilesStatus::kNotFat12, "this disk holds no FAT12 file system"},
    {"PastTheLastDisk", 4, diskimage::DiskFilesStatus::kNoDisk, ""},
    {"PastTheLastPosition", 4'954, diskimage::DiskFilesStatus::kNoDisk, ""},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one that Find already has.
class DiskFiles : public Find, public ::testing::WithParamInterface<FilesCase> {};

TEST_P(DiskFiles, StatusAndReason) {
  const FilesCase& row = GetParam();
  const diskimage::DiskFiles files = diskimage::ReadDiskFiles(container_, row.position);
  EXPECT_EQ(files.status, row.status);
  // Where there is no disk there is no kind to explain, so the reason in those rows is not
  // compared.
  if (row.status != diskimage::DiskFilesStatus::kNoDisk) {
    EXPECT_EQ(actions::NoFilesReason(files.disk.kind), row.reason);
  }
  if (row.status == diskimage::DiskFilesStatus::kRead) {
    // The container's slot has a label and this one has none, but the header is skipped and only
    // the disk areas are compared.
    EXPECT_TRUE(
        SameBytes(files.area, Slice(MakeSlot({}, GamesDisk()), vrx::kHeaderSize, vrx::kDataSize)));
    // The root is not a node: one file and one folder lie in it, and two files in the folder.
    EXPECT_EQ(files.tree.nodes.size(), 4u);
    EXPECT_EQ(files.tree.label, "HRY DISK");
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, DiskFiles, ::testing::ValuesIn(kFilesCases), RowName());

TEST_F(Find, FilesOfADiskTheContainerHoldsInPart) {
  Bytes container = ReadBytes(container_);
  // The fifth disk ends in the middle of PRINCE.EXE's clusters.
  Append(container, Slice(MakeSlot({}, GamesDisk()), 0, vrx::kHeaderSize + 7'168 + 4 * 1'024));
  WriteBytes(container_, container);
  const diskimage::DiskFiles files = diskimage::ReadDiskFiles(container_, 4);
  ASSERT_EQ(files.status, diskimage::DiskFilesStatus::kRead);
  // The area is as long as what the container holds, 11,264 bytes, and is not filled up to the
  // full size. README.TXT and the folder take one cluster each, which leaves two of the three that
  // PRINCE.EXE's 3,000 bytes need.
  EXPECT_EQ(files.area.size(), 7'168u + 4 * 1'024);
  EXPECT_EQ(files.tree.nodes[2].damage, fat12::Problem::kClusterOutside);
  EXPECT_EQ(files.tree.nodes[0].damage, fat12::Problem::kNone);
}

TEST(DiskFilesOf, ContainerThatIsNoFile) {
  TempDir dir;
  // The path is that of the folder itself, which exists but cannot be opened as a container.
  EXPECT_EQ(diskimage::ReadDiskFiles(dir.Path(), 0).status,
            diskimage::DiskFilesStatus::kCannotOpen);
  WriteBytes(dir / "empty.vrx", {});
  // Position 0 of an empty container is listed, as an unknown disk.
  EXPECT_EQ(diskimage::ReadDiskFiles(dir / "empty.vrx", 0).status,
            diskimage::DiskFilesStatus::kNotFat12);
}

TEST(SlotReader, RangesOutsideTheDiskAreaAreRefused) {
  TempDir dir;
  WriteBytes(dir / "c.vrx", MakeSlot({}, GamesDisk()));
  auto reader = vrx::SlotReader::Open(dir / "c.vrx");
  ASSERT_TRUE(reader);
  Bytes out(16);
  // Eight of the 16 bytes would lie past the end of the disk area. Two lines on, a range that ends
  // exactly at its end is read whole.
  EXPECT_EQ(reader->ReadDiskArea(0, vrx::kDataSize - 8, out).status, vrx::SlotRead::kNoDisk);
  EXPECT_EQ(reader->ReadDiskArea(-1, 0, out).status, vrx::SlotRead::kNoDisk);
  EXPECT_EQ(reader->ReadDiskArea(0, vrx::kDataSize - 16, out).status, vrx::SlotRead::kWhole);
  // The file holds one slot, so position 1 begins where the file ends. That counts as a disk cut
  // to nothing, not as a refused range.
  const auto cut = reader->ReadDiskArea(1, 0, out);
  EXPECT_EQ(cut.status, vrx::SlotRead::kCut);
  EXPECT_EQ(cut.length, 0u);
  EXPECT_EQ(out, Bytes(16, 0));
}

}  // namespace
