// Whether a disk's files can be shown, decided at a right click on its first bytes alone: the
// same answer, in the same words, as the disk read whole.
#include <filesystem>
#include <string>

#include "actions/disk_files.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat12_builder.h"

namespace actions_test {
namespace {

using rewrite_test::Bytes;
using rewrite_test::Cat;
using rewrite_test::RowName;
using testing_support::Slice;
using testing_support::WriteBytes;

struct FilesRow {
  const char* name;
  Bytes container;  // the disk is at position 1
  std::string text;
};

Bytes Fat12Disk() {
  testing_support::Fat12Image disk("VELKA");
  auto root = disk.Root();
  disk.AddFile(root, "SMALL   TXT", u"", testing_support::Pattern(10, 8));
  return testing_support::MakeSlot({}, disk.Data());
}
Bytes WithBootSector(Bytes slot, std::size_t at, std::uint8_t value) {
  slot[vrx::kHeaderSize + at] = value;
  return slot;
}

class FilesOnDisk : public rewrite_test::Workspace,
                    public ::testing::WithParamInterface<FilesRow> {};

TEST_P(FilesOnDisk, SaidOnTheFirstBytesAsOnTheDiskReadWhole) {
  WriteBytes(container_, GetParam().container);
  EXPECT_EQ(actions::NoFilesText(container_, 1), GetParam().text);
  EXPECT_EQ(actions::NoFilesText(container_, 1),
            actions::NoFilesText(diskimage::ReadDiskFiles(container_, 1)));
}

const FilesRow kFilesRows[] = {
    {"Fat12", Cat({testing_support::MakeBlankSlot(), Fat12Disk()}), ""},
    {"Sdos",
     Cat({testing_support::MakeBlankSlot(),
          testing_support::MakeSlot({}, testing_support::MakeSdosImage("WORK", 80, 9, true))}),
     "the files of this kind of disk cannot be shown"},
    {"Blank", Cat({testing_support::MakeBlankSlot(), testing_support::MakeBlankSlot()}),
     "this disk holds no FAT12 file system"},
    {"BrokenSectorSize",
     Cat({testing_support::MakeBlankSlot(), WithBootSector(Fat12Disk(), 11, 7)}),
     "the boot sector gives an impossible sector size, so its files cannot be shown"},
    // The last disk cut short before its root folder: the container's length decides.
    {"CutBeforeItsRootFolder",
     Slice(Cat({testing_support::MakeBlankSlot(), Fat12Disk()}), 0,
           vrx::kSlotSize + vrx::kHeaderSize + 2048),
     "the FAT or the root folder lies beyond the disk area, so its files cannot be shown"},
    {"NoDiskThere", testing_support::MakeBlankSlot(),
     "the container holds no virtual disk at this position"},
};
INSTANTIATE_TEST_SUITE_P(Kinds, FilesOnDisk, ::testing::ValuesIn(kFilesRows), RowName());

TEST_F(FilesOnDisk, AContainerThatCannotBeOpenedCannotBeRead) {
  EXPECT_EQ(actions::NoFilesText(dir_ / "missing.vrx", 0), "the container cannot be read");
}

}  // namespace
}  // namespace actions_test

namespace actions_test {
namespace {

struct ShownRow {
  const char* name;
  Bytes now;  // the slot at position 1 when the container is listed again
  actions::ShownDiskChange change;
  std::string text;
};

class ShownDisk : public rewrite_test::Workspace, public ::testing::WithParamInterface<ShownRow> {};

// A files window's disk after the container was listed anew: the same bytes stay, another disk
// whose files can be shown is listed again, anything else closes the window, each said so.
TEST_P(ShownDisk, StaysIsListedAgainOrCloses) {
  const ShownRow& row = GetParam();
  const std::filesystem::path container = dir_ / "disky.vrx";
  WriteBytes(container, Cat({testing_support::MakeBlankSlot(), Fat12Disk()}));
  const diskimage::DiskFiles shown = diskimage::ReadDiskFiles(container, 1);
  ASSERT_EQ(shown.status, diskimage::DiskFilesStatus::kRead);
  WriteBytes(container, Cat({testing_support::MakeBlankSlot(), row.now}));
  const actions::ShownDiskCheck check =
      actions::CheckShownDisk(shown, diskimage::ReadDiskFiles(container, 1), 1);
  EXPECT_EQ(check.change, row.change);
  EXPECT_EQ(check.text, row.text);
}

Bytes OtherFat12Disk() {
  testing_support::Fat12Image disk("JINA");
  auto root = disk.Root();
  disk.AddFile(root, "OTHER   TXT", u"", testing_support::Pattern(10, 9));
  return testing_support::MakeSlot({}, disk.Data());
}

const ShownRow kShownRows[] = {
    {"TheSameDisk", Fat12Disk(), actions::ShownDiskChange::kSame, ""},
    {"AnotherFat12Disk", OtherFat12Disk(), actions::ShownDiskChange::kListAgain,
     "the disk 1 changed and is listed again"},
    {"ABlankDisk", testing_support::MakeBlankSlot(), actions::ShownDiskChange::kClose,
     "The disk 1 has changed: this disk holds no FAT12 file system. Its files window closes."},
    {"NoDiskThere",
     {},
     actions::ShownDiskChange::kClose,
     "The disk 1 has changed: the container holds no virtual disk at this position. Its files "
     "window closes."},
};
INSTANTIATE_TEST_SUITE_P(Changes, ShownDisk, ::testing::ValuesIn(kShownRows), RowName());

}  // namespace
}  // namespace actions_test
