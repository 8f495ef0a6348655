// Reading image files into the working buffer, and the stamped slot header.
#include "diskimage/image_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/scan.h"
#include "diskimage/identify.h"
#include "platform/files/files.h"
#include "tests/core/listing_recorder.h"
#include "tests/support/disk_builders.h"
#include "tests/support/same_bytes.h"
#include "tests/support/system_files.h"

namespace {

namespace fs = std::filesystem;
using diskimage::LoadStatus;
using namespace testing_support;

class LoadImageTest : public ::testing::Test {
 protected:
  LoadImageTest() : buffer_(MakeWorkingBuffer(31)), before_(buffer_) {}

  LoadStatus Load(const fs::path& path) { return LoadWhole(path).status; }
  diskimage::LoadedImage LoadWhole(const fs::path& path) {
    return diskimage::LoadImage(path, AsBuffer(buffer_));
  }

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
      {"OneByteLonger", 866'305, "ABCDEFGHIJ"}, {"Floppy1440K", 1'474'560, "ABCDEFGHIJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = NamedFile(c.size);
    WriteBytes(image_, file);
    const diskimage::LoadedImage loaded = LoadWhole(image_);
    EXPECT_EQ(loaded.status, LoadStatus::kLoaded);
    // Only what the disk area holds is taken; the rest is counted.
    const std::size_t taken = std::min<std::size_t>(c.size, vrx::kDataSize);
    EXPECT_EQ(loaded.leftOut, c.size - taken);
    EXPECT_TRUE(SameBytes(
        buffer_, Loaded(MakeSlot(MakeStampedHeader(c.visibleName), Slice(file, 0, taken)))));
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
  // Nobody writes to it: opening waits only a moment, then gives up.
  const NamedPipe pipe(dir_.Path());
  struct Case {
    const char* name;
    fs::path path;
  };
  std::vector<Case> cases = {
      {"Missing", dir_ / "missing.d80"},
      {"Folder", dir_ / "folder"},
      {"NamedPipeWithoutAWriter", pipe.Path()},
      // A character device holds no image, however it reads, and keeps nobody waiting.
      {"NullDevice", NullDevice()},
  };
  if (const std::optional<fs::path> zeros = EndlessDevice()) cases.push_back({"Zeros", *zeros});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.path), LoadStatus::kCannotOpen);
    EXPECT_TRUE(SameBytes(buffer_, before_));
  }
}

// A device (a floppy drive) or a pipe (an image unpacked on the fly) is read like a file, from
// its start: the first disk area of it is taken and what follows is counted, up to a limit for
// a stream without a length.
class StreamImageTest : public LoadImageTest {
 protected:
  // A named pipe that a writer fills with `bytes` and then closes.
  fs::path Fed(const Bytes& bytes) {
    pipes_.push_back(
        std::make_unique<PipeWriter>(dir_ / ("pipe" + std::to_string(pipes_.size())), bytes));
    return pipes_.back()->Path();
  }
  std::vector<std::unique_ptr<PipeWriter>> pipes_;
};

TEST_F(StreamImageTest, PipeLongerThanADiskAreaIsTakenInPartAndCounted) {
  const Bytes file = NamedFile(1'474'560);
  const diskimage::LoadedImage loaded = LoadWhole(Fed(file));
  EXPECT_EQ(loaded.status, LoadStatus::kLoaded);
  EXPECT_EQ(loaded.leftOut, 1'474'560 - vrx::kDataSize);
  EXPECT_TRUE(SameBytes(
      buffer_, Loaded(MakeSlot(MakeStampedHeader("ABCDEFGHIJ"), Slice(file, 0, vrx::kDataSize)))));
}

TEST_F(StreamImageTest, PipeShorterThanADiskAreaIsTakenWhole) {
  const Bytes file = MakeSdosImage("PIPED", 40, 9, false);
  const diskimage::LoadedImage loaded = LoadWhole(Fed(file));
  EXPECT_EQ(loaded.status, LoadStatus::kLoaded);
  EXPECT_EQ(loaded.leftOut, 0u);
  EXPECT_TRUE(SameBytes(buffer_, Loaded(MakeSlot(MakeStampedHeader("PIPED"), file))));
}

// A writer that writes nothing gives an empty image, as an empty file does.
TEST_F(StreamImageTest, AnEmptyStreamGivesAnEmptyImage) {
  const diskimage::LoadedImage loaded = LoadWhole(Fed({}));
  EXPECT_EQ(loaded.status, LoadStatus::kLoaded);
  EXPECT_EQ(loaded.leftOut, 0u);
  EXPECT_TRUE(
      SameBytes(buffer_, Loaded(MakeSlot(MakeStampedHeader(std::string(10, '\xE5')), Bytes{}))));
}

// A stream without a length: counting stops past the limit, which then means "more than the
// limit".
TEST_F(StreamImageTest, ALongStreamIsCountedOnlyUpToTheLimit) {
  const diskimage::LoadedImage loaded =
      LoadWhole(Fed(Bytes(vrx::kDataSize + diskimage::kCountedTailLimit + (2 << 20), 0)));
  EXPECT_EQ(loaded.status, LoadStatus::kLoaded);
  EXPECT_GT(loaded.leftOut, diskimage::kCountedTailLimit);
  EXPECT_LT(loaded.leftOut, diskimage::kCountedTailLimit + (2 << 20));
  EXPECT_TRUE(SameBytes(buffer_, Loaded(MakeSlot(MakeStampedHeader(std::string(10, ' ')),
                                                 Bytes(vrx::kDataSize, 0)))));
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

// /proc/self/mem is a regular file whose read at the unmapped address 0 fails with EIO.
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
