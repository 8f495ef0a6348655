// A new 720 KB FAT12 disk: the parameters mkfs.fat gives one, clean to fsck.fat, labelled as mdir
// reads it, and a slot image like the import of its image file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "container/layout.h"
#include "diskimage/fat12_disk.h"
#include "diskimage/fat12_format.h"
#include "diskimage/identify.h"
#include "tests/core/fat12_tools_check.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat_tools.h"
#include "tests/support/same_bytes.h"
#include "tests/support/table_rows.h"

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using namespace testing_support;

// 2024-06-12 13:45:10.50, whose DOS volume ID is 1515-103E: 0x060C + 0x0A32 and 0x0D2D + 2024.
const fat12::FormatOptions kOptions{"Hry a hrani", {2024, 6, 12, 13, 45, 10}, 50};

Bytes Formatted(const fat12::FormatOptions& options) {
  Bytes area(vrx::kDataSize, vrx::kBlankDataByte);
  EXPECT_EQ(fat12::FormatDisk(std::span<std::uint8_t, vrx::kDataSize>(area), options),
            fat12::LabelProblem::kNone);
  return area;
}

class Format : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingFatTools(); !missing.empty()) GTEST_SKIP() << missing;
  }

  // mkfs.fat's 720 KB floppy with this label.
  Bytes Mkfs(const std::string& label) {
    const fs::path image = dir_ / "mkfs.img";
    fs::remove(image);
    const std::string command = Quoted(FindMkfsFat().string()) + " -C -F 12 -n " + Quoted(label) +
                                " " + Quoted(image.string()) + " 720 >/dev/null";
    EXPECT_TRUE(RunFatTool(command)) << command;
    return ReadBytes(image);
  }

  TempDir dir_;
};

TEST_F(Format, TheParametersMkfsFatGivesA720KFloppy) {
  const Bytes ours = Formatted({"HRY", {2024, 6, 12, 13, 45, 10}, 0});
  const Bytes mkfs = Mkfs("HRY");
  ASSERT_EQ(mkfs.size(), fat12::kFloppy720Size);
  // From bytes per sector to the extended signature, then the label and the type; the OEM
  // name, the volume ID and the boot code are each system's own.
  EXPECT_TRUE(SameBytes(Slice(ours, 11, 28), Slice(mkfs, 11, 28)));
  EXPECT_TRUE(SameBytes(Slice(ours, 43, 19), Slice(mkfs, 43, 19)));
  EXPECT_TRUE(SameBytes(Slice(ours, 510, 2), Slice(mkfs, 510, 2)));
  EXPECT_EQ(ours[0], 0xEB) << "a jump over the parameters, as DOS looks for";
  // Both FATs, the first byte of each the media byte.
  EXPECT_TRUE(SameBytes(Slice(ours, 512, 6 * 512), Slice(mkfs, 512, 6 * 512)));
  // The root folder: the label entry's name and attribute (mkfs.fat dates it too), then nothing.
  EXPECT_TRUE(SameBytes(Slice(ours, 7 * 512, 12), Slice(mkfs, 7 * 512, 12)));
  EXPECT_TRUE(SameBytes(Slice(ours, 7 * 512 + 32, 14 * 512 - 7 * 512 - 32),
                        Slice(mkfs, 7 * 512 + 32, 14 * 512 - 7 * 512 - 32)));
  // The data clusters as mkfs.fat -C leaves them; the rest of the disk area untouched.
  EXPECT_TRUE(SameBytes(Slice(ours, 14 * 512, fat12::kFloppy720Size - 14 * 512),
                        Slice(mkfs, 14 * 512, fat12::kFloppy720Size - 14 * 512)));
  EXPECT_EQ(Slice(ours, fat12::kFloppy720Size, vrx::kDataSize - fat12::kFloppy720Size),
            Repeated(vrx::kDataSize - fat12::kFloppy720Size, vrx::kBlankDataByte));
}

TEST_F(Format, AnEmptyDiskTheToolsRead) {
  const Bytes area = Formatted(kOptions);
  ExpectToolsRead(area, {}, dir_.Path());
  const fs::path image = dir_ / "written.img";
  const MdirListing mdir = Mdir(image);
  EXPECT_EQ(mdir.label, "HRY A HRANI");
  EXPECT_EQ(mdir.bytesFree, 713u * 1'024);
  const auto listing = RunFatTool("mdir -i " + Quoted(image.string()) + " ::");
  ASSERT_TRUE(listing);
  EXPECT_NE(listing->find("Volume Serial Number is 1515-103E"), std::string::npos) << *listing;

  const fat12::DiskTree tree = fat12::ReadDiskTree(area);
  EXPECT_FALSE(tree.Damaged());
  EXPECT_EQ(tree.label, "HRY A HRANI");
  EXPECT_TRUE(tree.nodes.empty());
}

TEST_F(Format, WithoutALabel) {
  const Bytes area = Formatted({"", {2024, 6, 12, 13, 45, 10}, 0});
  EXPECT_TRUE(SameBytes(Slice(area, 512, 14 * 512 - 512), Slice(Mkfs("NO NAME"), 512, 13 * 512)))
      << "no label entry in the root folder, as mkfs.fat makes none for NO NAME";
  ExpectToolsRead(area, {}, dir_.Path());
  EXPECT_EQ(fat12::ReadDiskTree(area).label, "NO NAME");
}

TEST(FormatSlot, AsAnImportOfItsImageLeavesIt) {
  Bytes buffer = MakeWorkingBuffer(7);
  ASSERT_EQ(fat12::FormatSlot(AsBuffer(buffer), kOptions), fat12::LabelProblem::kNone);
  // The image behind a stamped header, the disk area past it blank, as an import leaves them.
  const Bytes image = Slice(Formatted(kOptions), 0, fat12::kFloppy720Size);
  EXPECT_TRUE(SameBytes(Slice(buffer, 0, vrx::kSlotSize), MakeSlot(MakeStampedHeader(""), image)));
  const vrx::ProbeSpan probe(buffer.data(), vrx::kProbeSize);
  EXPECT_EQ(diskimage::ListLine(3, diskimage::IdentifyDisk(probe)),
            "      3  HRY A HRAN" + std::string(34, ' ') + "  80x09  [0]  FAT12")
      << "the label in the name column, no disk name in the label column";
}

TEST(FormatSlot, ABadLabelChangesNothing) {
  for (const char* label : {"ABCDEFGHIJKL", "a.b", "Hry řeší"}) {
    SCOPED_TRACE(label);
    Bytes buffer = MakeWorkingBuffer(8);
    const Bytes before = buffer;
    EXPECT_NE(fat12::FormatSlot(AsBuffer(buffer), {label, {}, 0}), fat12::LabelProblem::kNone);
    EXPECT_TRUE(SameBytes(buffer, before));
  }
}

}  // namespace
