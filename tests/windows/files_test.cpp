// The file calls on Windows: wide names, offsets past 4 GiB, what opens as a file, sparse copies,
// and the replace.
#include "platform/files/files.h"

#include <windows.h>
#undef ReplaceFile  // windows.h's own name for ReplaceFileA/W would hide files::ReplaceFile

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/disk_builders.h"
#include "tests/support/same_bytes.h"
#include "tests/support/special_files.h"
#include "tests/support/table_rows.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

std::optional<Bytes> ReadWhole(const fs::path& path) {
  std::optional<files::InputFile> in = files::InputFile::Open(path);
  if (!in) return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(in->Size()));
  const auto got = in->ReadAt(0, bytes);
  if (!got || *got != bytes.size()) return std::nullopt;
  return bytes;
}

bool WriteWhole(const fs::path& path, const Bytes& bytes) {
  std::optional<files::OutputFile> out = files::OutputFile::Create(path);
  return out && out->Write(bytes) && out->Finish();
}

// Names that no ANSI code page holds all of: only the wide calls reach such a file.
struct WideNameCase {
  const char* name;
  const char8_t* fileName;
};
using testing_support::PrintTo;

const WideNameCase kWideNames[] = {
    {"Czech", u8"Hry čřžůň.d80"},
    {"CzechAndCyrillic", u8"Дискета čřž.vrx"},
    {"OutsideTheBasicPlane", u8"hra \U0001F600.img"},
};

class WideNames : public ::testing::TestWithParam<WideNameCase> {};

TEST_P(WideNames, WrittenReadAndReplaced) {
  const TempDir dir;
  const fs::path path = dir.Path() / fs::path(GetParam().fileName);
  const Bytes bytes = Pattern(70'000, 4);
  ASSERT_TRUE(WriteWhole(path, bytes));
  EXPECT_EQ(ReadWhole(path), bytes);

  const fs::path newer = dir.Path() / fs::path(std::u8string(GetParam().fileName) + u8".new");
  const Bytes replacement = Pattern(1'000, 5);
  ASSERT_TRUE(WriteWhole(newer, replacement));
  EXPECT_TRUE(files::ReplaceFile(newer, path));
  EXPECT_EQ(ReadWhole(path), replacement);
  EXPECT_FALSE(fs::exists(newer));
}

INSTANTIATE_TEST_SUITE_P(Names, WideNames, ::testing::ValuesIn(kWideNames), RowName());

// Offsets are 64-bit through and through: bytes past 2^31 and 2^32 are where they were written.
TEST(WindowsFiles, ReadsPastFourGiB) {
  const TempDir dir;
  const fs::path path = dir / "big.bin";
  const std::uint64_t size = (5ULL << 30) + 123;
  MakeSparseFile(path, size);
  const Bytes low = Pattern(4'096, 1), high = Pattern(4'096, 2), tail = Pattern(100, 3);
  WriteAt(path, (1ULL << 31) - 2'000, low);
  WriteAt(path, (1ULL << 32) + 77, high);
  WriteAt(path, size - tail.size(), tail);

  std::optional<files::InputFile> in = files::InputFile::Open(path);
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(in->Size(), size);
  EXPECT_TRUE(in->Sparse());
  Bytes got(4'096);
  EXPECT_EQ(in->ReadAt((1ULL << 31) - 2'000, got), 4'096u);
  EXPECT_TRUE(SameBytes(got, low));
  EXPECT_EQ(in->ReadAt((1ULL << 32) + 77, got), 4'096u);
  EXPECT_TRUE(SameBytes(got, high));
  // A read across the end stops at it.
  EXPECT_EQ(in->ReadAt(size - tail.size(), got), tail.size());
  EXPECT_TRUE(SameBytes(Slice(got, 0, tail.size()), tail));
  EXPECT_EQ(in->ReadAt(size + 10, got), 0u);
}

// An export to NUL takes the bytes, and NUL is no file to remove afterwards.
TEST(WindowsFiles, DeviceTakesWritesAndStays) {
  std::optional<files::OutputFile> out = files::OutputFile::Create(EndlessDevice());
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->Write(Pattern(10'000, 1)));
  EXPECT_FALSE(out->IsPlainFileAtPath());
  EXPECT_TRUE(out->Finish());
}

// An existing file is emptied and written, even a hidden one (which CREATE_ALWAYS refuses).
TEST(WindowsFiles, ExistingHiddenFileIsOverwritten) {
  const TempDir dir;
  const fs::path path = dir / "old.d80";
  WriteBytes(path, Pattern(50'000, 1));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const Bytes bytes = Pattern(1'234, 2);
  ASSERT_TRUE(WriteWhole(path, bytes));
  EXPECT_EQ(ReadBytes(path), bytes);
}

// The copy of a sparse container is sparse too: its holes stay holes, its bytes are the same.
TEST(WindowsFiles, CopyOfASparseFileKeepsItsHoles) {
  const TempDir dir;
  const fs::path source = dir / "disks.vrx";
  const fs::path copy = dir / "disks.vrx.new";
  const std::uint64_t size = vrx::kMaxContainerSize;
  MakeSparseFile(source, size);
  const Bytes head = Pattern(vrx::kSlotSize, 1), end = Pattern(vrx::kSlotSize, 2);
  WriteAt(source, 0, head);
  WriteAt(source, size - end.size(), end);

  std::optional<files::InputFile> in = files::InputFile::Open(source);
  ASSERT_TRUE(in.has_value());
  std::optional<files::OutputFile> out = files::OutputFile::CreateReplacement(copy, *in);
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(out->CopyFrom(*in, 0, size), files::CopyStatus::kOk);
  ASSERT_TRUE(out->Write(head));  // a write after the copy lands behind it
  // A copy that ends in a hole still has its whole length.
  const std::uint64_t trailingHole = 5 * vrx::kSlotSize;
  ASSERT_EQ(out->CopyFrom(*in, vrx::kSlotSize, trailingHole), files::CopyStatus::kOk);
  ASSERT_TRUE(out->Finish());

  EXPECT_EQ(fs::file_size(copy), size + head.size() + trailingHole);
  Bytes got(vrx::kSlotSize);
  std::optional<files::InputFile> written = files::InputFile::Open(copy);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->ReadAt(0, got), got.size());
  EXPECT_TRUE(SameBytes(got, head));
  EXPECT_EQ(written->ReadAt(size - end.size(), got), got.size());
  EXPECT_TRUE(SameBytes(got, end));
  EXPECT_EQ(written->ReadAt(size, got), got.size());
  EXPECT_TRUE(SameBytes(got, head));
  for (const std::uint64_t hole : {size / 2, size + head.size() + trailingHole - got.size()}) {
    EXPECT_EQ(written->ReadAt(hole, got), got.size());
    EXPECT_TRUE(SameBytes(got, Bytes(got.size(), 0)));
  }
  EXPECT_LT(files::ReclaimableSize(copy), 64u << 20);
}

// What truncating the file at a path would free: nothing where it has other names.
TEST(WindowsFiles, ReclaimableSize) {
  const TempDir dir;
  WriteBytes(dir / "one.bin", Pattern(100'000, 1));
  WriteBytes(dir / "linked.bin", Pattern(100'000, 1));
  fs::create_hard_link(dir / "linked.bin", dir / "other-name.bin");
  fs::create_directory(dir / "folder");

  EXPECT_GE(files::ReclaimableSize(dir / "one.bin"), 100'000u);
  EXPECT_EQ(files::ReclaimableSize(dir / "linked.bin"), 0u);
  EXPECT_EQ(files::ReclaimableSize(dir / "folder"), 0u);
  EXPECT_EQ(files::ReclaimableSize(dir / "missing.bin"), 0u);
  EXPECT_EQ(files::ReclaimableSize(EndlessDevice()), 0u);
}

}  // namespace
