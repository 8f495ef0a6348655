// Reading image files into the working buffer, and the stamped slot header.
#include "diskimage/image_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "container/scan.h"
#include "diskimage/identify.h"
#include "platform/files/files.h"
#include "tests/core/listing_recorder.h"
#include "tests/support/disk_builders.h"
#include "tests/support/same_bytes.h"
#include "tests/support/special_files.h"

namespace {

namespace fs = std::filesystem;
using diskimage::LoadStatus;
using namespace testing_support;

class LoadImageTest : public ::testing::Test {
 protected:
  LoadImageTest() : buffer_(MakeWorkingBuffer(31)), before_(buffer_) {}

  LoadStatus Load(const fs::path& path) { return diskimage::LoadImage(path, AsBuffer(buffer_)); }

  // The buffer a successful load leaves: the slot, a zero probe area, the spare as it was.
  Bytes Loaded(const Bytes& slot) const {
    Bytes expected = slot;
    Append(expected, Bytes(vrx::kProbeSize, 0));
    Append(expected, Slice(before_, vrx::kProbeOffset + vrx::kProbeSize, vrx::kSpareSize));
    return expected;
  }

  TempDir dir_;
  fs::path image_ = dir_ / "image.d80";
  Bytes buffer_;
  const Bytes before_;
};

// A file of `size` bytes with the name ABCDEFGHIJ at bytes 192-201, where the file reaches.
Bytes NamedFile(std::size_t size) {
  Bytes file = Pattern(size, 8);
  const std::string name = "ABCDEFGHIJ";
  for (std::size_t i = 0; i < name.size() && 192 + i < size; ++i) file[192 + i] = name[i];
  return file;
}

TEST_F(LoadImageTest, FileSizes) {
  const struct {
    const char* name;
    std::size_t size;
    std::string visibleName;
  } cases[] = {
      {"Empty", 0, std::string(10, '\xE5')},    {"EndsInsideTheName", 201, "ABCDEFGHI\xE5"},
      {"Floppy720K", 737'280, "ABCDEFGHIJ"},    {"ExactlyADiskArea", 866'304, "ABCDEFGHIJ"},
      {"OneByteLonger", 866'305, "ABCDEFGHIJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = NamedFile(c.size);
    WriteBytes(image_, file);
    EXPECT_EQ(Load(image_), LoadStatus::kLoaded);
    EXPECT_TRUE(SameBytes(buffer_, Loaded(MakeSlot(MakeStampedHeader(c.visibleName), file))));
  }
}

TEST_F(LoadImageTest, DiskNameBytes) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string bytes;  // image bytes 192-201
    std::string visibleName;
  } cases[] = {
      {"ThreeLettersThenZero", "DEM\0XYZXYZ"s, "DEM       "},
      {"ZeroFirst", "\0ABCDEFGHI"s, "          "},
      {"ControlBytes",
       "\x01"
       "A\x1F"
       "B\x0A"
       "CDEFG",
       "?A?B?CDEFG"},
      {"HighBytesPass", "\x80\x9A\xE8\xFF\xA0\xC8KOLO", "\x80\x9A\xE8\xFF\xA0\xC8KOLO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = Pattern(737'280, 6);
    std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + 192);
    WriteBytes(image_, file);
    EXPECT_EQ(Load(image_), LoadStatus::kLoaded);
    EXPECT_TRUE(SameBytes(buffer_, Loaded(MakeSlot(MakeStampedHeader(c.visibleName), file))));
  }
}

TEST_F(LoadImageTest, FileThatCannotBeOpenedLeavesTheBufferAlone) {
  fs::create_directory(dir_ / "folder");
  const NamedPipe pipe(dir_.Path());  // opening must not wait for a writer
  const struct {
    const char* name;
    fs::path path;
  } cases[] = {
      {"Missing", dir_ / "missing.d80"},
      {"Folder", dir_ / "folder"},
      {"Device", EndlessDevice()},
      {"NamedPipe", pipe.Path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.path), LoadStatus::kCannotOpen);
    EXPECT_TRUE(SameBytes(buffer_, before_));
  }
}

// A slot image loaded earlier stays when the next file is missing.
TEST_F(LoadImageTest, MissingFileKeepsTheImageLoadedBefore) {
  const Bytes file = MakeSdosImage("KEEP", 80, 9, true);
  WriteBytes(image_, file);
  ASSERT_EQ(Load(image_), LoadStatus::kLoaded);
  const Bytes loaded = buffer_;
  EXPECT_EQ(Load(dir_ / "missing.d80"), LoadStatus::kCannotOpen);
  EXPECT_TRUE(SameBytes(buffer_, loaded));
}

// A regular file whose first read fails.
TEST_F(LoadImageTest, ReadErrorLeavesNoImage) {
  const std::optional<fs::path> unreadable = UnreadableFile();
  if (!unreadable) GTEST_SKIP() << "no file here whose reads fail";
  ASSERT_TRUE(files::InputFile::Open(*unreadable).has_value());
  EXPECT_EQ(Load(*unreadable), LoadStatus::kReadFailed);
  EXPECT_TRUE(SameBytes(buffer_, Loaded(MakeBlankSlot())));
}

// ----- Import, then list and export: the worked examples of imported disks -----

TEST_F(LoadImageTest, ImportedImagesListAsImportedAndExportAsRead) {
  const struct {
    const char* name;
    Bytes image;
    int position;
    std::string line;
  } cases[] = {
      {"D80", MakeSdosImage("DEMO", 80, 9, true), 12,
       "     12  DEMO        DEMO                              80x09  [0]   "},
      {"D40", MakeSdosImage("GAMES", 40, 9, false), 1234,
       "   1234  GAMES       GAMES                             40x09  [0]  SS"},
      {"Fat12", MakeFat12Image("NO NAME"), 3,
       "      3  NO NAME                                       80x09  [0]  FAT12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(image_, c.image);
    ASSERT_EQ(Load(image_), LoadStatus::kLoaded);
    const vrx::ProbeSpan probe(buffer_.data(), vrx::kProbeSize);
    EXPECT_EQ(diskimage::ListLine(c.position, diskimage::IdentifyDisk(probe)), c.line);

    // The slot image as a one-disk container, exported again.
    const fs::path container = dir_ / "one.vrx";
    const fs::path exported = dir_ / "back.d80";
    WriteBytes(container, Slice(buffer_, 0, vrx::kSlotSize));
    ListingRecorder listing(AsBuffer(buffer_));
    const auto result =
        vrx::ScanContainer(container, AsBuffer(buffer_), {0, false, exported}, listing);
    EXPECT_FALSE(result.exported);
    EXPECT_TRUE(SameBytes(ReadBytes(exported), c.image));
  }
}

}  // namespace
