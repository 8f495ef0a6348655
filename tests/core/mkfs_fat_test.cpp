// A FAT12 floppy made by Debian's mkfs.fat is recognised, listed, imported and exported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "container/scan.h"
#include "diskimage/identify.h"
#include "diskimage/image_reader.h"
#include "tests/core/listing_recorder.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat_tools.h"
#include "tests/support/same_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class MkfsFat : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path mkfs = FindMkfsFat();
    if (mkfs.empty()) GTEST_SKIP() << MissingFatTools();  // mkfs.fat is the first it asks for
    // A 720 KB floppy: mkfs.fat writes a FAT12 boot sector with "FAT12   " at byte 54.
    const std::string command =
        "'" + mkfs.string() + "' -C -F 12 -n 'NO NAME' '" + image_.string() + "' 720 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    image = ReadBytes(image_);
    ASSERT_EQ(image.size(), 737'280u);
    ASSERT_EQ(std::string(image.begin() + 54, image.begin() + 59), "FAT12");
  }

  TempDir dir_;
  fs::path image_ = dir_ / "floppy.img";
  Bytes image;
};

TEST_F(MkfsFat, ListedAsFat12AndExportedWhole) {
  Bytes container;
  for (int i = 0; i < 3; ++i) Append(container, MakeBlankSlot());
  Append(container, MakeSlot({}, image));
  WriteBytes(dir_ / "c.vrx", container);
  Bytes buffer = MakeWorkingBuffer(1);
  ListingRecorder listing(AsBuffer(buffer));

  const auto result =
      vrx::ScanContainer(dir_ / "c.vrx", AsBuffer(buffer), {3, false, dir_ / "out.img"}, listing);

  ASSERT_EQ(listing.lines.size(), 4u);
  EXPECT_EQ(listing.lines[3],
            "      3  NO NAME                                       80x09  [?]  FAT12");
  EXPECT_FALSE(result.exported);
  EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "out.img"), image));
}

TEST_F(MkfsFat, ImportedWithAStampedHeader) {
  // mkfs.fat leaves boot bytes 192-201 zero, so the stamped disk name is blank.
  ASSERT_EQ(Slice(image, 192, 10), Bytes(10, 0));
  Bytes buffer = MakeWorkingBuffer(2);

  ASSERT_EQ(diskimage::LoadImage(image_, AsBuffer(buffer)).status, diskimage::LoadStatus::kLoaded);

  EXPECT_TRUE(SameBytes(Slice(buffer, 0, vrx::kSlotSize), MakeSlot(MakeStampedHeader(""), image)));
  const vrx::ProbeSpan probe(buffer.data(), vrx::kProbeSize);
  EXPECT_EQ(diskimage::ListLine(3, diskimage::IdentifyDisk(probe)),
            "      3  NO NAME   " + std::string(34, ' ') + "  80x09  [0]  FAT12");
}

}  // namespace
