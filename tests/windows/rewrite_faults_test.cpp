// Rewrite faults that Windows makes its own way: files held open by other programs, other names
// of a file, a container changed while it is copied, the largest container as a sparse file.
#include "container/rewrite.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "platform/files/files.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/special_files.h"

namespace rewrite_test {
namespace {

namespace fs = std::filesystem;
using testing_support::Pattern;
using testing_support::PrintTo;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;

// A handle of its own on `path`, as another program holds a file, sharing only what `share` says.
class HeldOpen {
 public:
  HeldOpen(const fs::path& path, DWORD access, DWORD share)
      : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() {
    if (Held()) CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

class WindowsRewrite : public Workspace {};

// Another program reads the container and lets nobody delete or rename it: the copy is made,
// the replacement refused, and the container keeps its bytes beside the complete copy.
TEST_F(WindowsRewrite, ContainerHeldOpenByAnotherProgramKeepsBothFiles) {
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  const Bytes slot = SlotImage();
  {
    const HeldOpen reader(container_, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.Held());

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 1, 0),
              Failure{FailureKind::kRenameCopy});
  }
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_TRUE(SameBytes(ReadBytes(copy_), Cat({Disk(container, 0), slot, From(container, kSlot)})));
}

// The new container keeps the old one's attributes, as the POSIX copy keeps the permission bits.
TEST_F(WindowsRewrite, CopyKeepsTheContainersAttributes) {
  WriteBytes(container_, MakeContainer(2, 0));
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesW(container_.c_str(), kept));
  if ((GetFileAttributesW(container_.c_str()) & kept) != kept) {
    GTEST_SKIP() << "this file system keeps no such attributes";
  }

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), Failure{});
  EXPECT_EQ(GetFileAttributesW(container_.c_str()) & kept, kept);
}

// What stands at the copy's path before the rewrite, and what the rewrite then does.
struct CopyPathCase {
  const char* name;
  std::function<void(const fs::path& container, const fs::path& copy)> make;
  Failure failure;
};

const CopyPathCase kCopyPathCases[] = {
    {"Leftover", [](const fs::path&, const fs::path& copy) { WriteBytes(copy, Pattern(99, 5)); },
     Failure{}},
    {"HardLinkToTheContainer",
     [](const fs::path& container, const fs::path& copy) { fs::create_hard_link(container, copy); },
     Failure{FailureKind::kOpenCopy}},
    {"Folder", [](const fs::path&, const fs::path& copy) { fs::create_directory(copy); },
     Failure{FailureKind::kOpenCopy}},
};

class CopyPathOnWindows : public Workspace, public ::testing::WithParamInterface<CopyPathCase> {};

TEST_P(CopyPathOnWindows, NeverWrittenThrough) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  GetParam().make(container_, copy_);

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), GetParam().failure);
  EXPECT_TRUE(
      SameBytes(ReadBytes(container_), GetParam().failure ? container : Disk(container, 1)));
  EXPECT_EQ(CopyExists(), static_cast<bool>(GetParam().failure));  // refused: it stays as it was
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyPathOnWindows, ::testing::ValuesIn(kCopyPathCases), RowName());

// The copy's name is another name of some other file: that file keeps its bytes.
TEST_F(WindowsRewrite, CopyPathHardLinkedToAnotherFileLeavesThatFileAlone) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  const fs::path other = dir_ / "other.bin";
  const Bytes otherBytes = Pattern(5'000, 8);
  WriteBytes(other, otherBytes);
  fs::create_hard_link(other, copy_);

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disk(container, 1)));
  EXPECT_TRUE(SameBytes(ReadBytes(other), otherBytes));
  EXPECT_EQ(fs::hard_link_count(other), 1u);
}

// A leftover copy that another program holds open cannot be cleared: refused, and left alone.
TEST_F(WindowsRewrite, LeftoverCopyHeldOpenIsRefused) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  const Bytes leftover = Pattern(700, 2);
  WriteBytes(copy_, leftover);
  {
    const HeldOpen writer(copy_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.Held());

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0),
              Failure{FailureKind::kOpenCopy});
  }
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_TRUE(SameBytes(ReadBytes(copy_), leftover));
}

// Someone changes the container while it is copied. Windows lets others write to it, and the
// copy, no faithful one, must not replace it; removing or renaming it Windows refuses until the
// copy is done, and the rewrite goes on.
struct MeddleCase {
  const char* name;
  std::function<std::error_code(const fs::path& container)> meddle;
  bool refused;
};

const MeddleCase kMeddleCases[] = {
    {"Truncated",
     [](const fs::path& c) {
       std::error_code ec;
       fs::resize_file(c, 10 * kSlot, ec);
       return ec;
     },
     false},
    {"Grown",
     [](const fs::path& c) {
       WriteAt(c, fs::file_size(c), Pattern(3'000, 41));
       return std::error_code();
     },
     false},
    {"Removed",
     [](const fs::path& c) {
       std::error_code ec;
       fs::remove(c, ec);
       return ec;
     },
     true},
    {"ReplacedByAnotherFile",
     [](const fs::path& c) {
       std::error_code ec;
       WriteBytes(c.string() + ".other", Pattern(3'000, 41));
       fs::rename(c.string() + ".other", c, ec);
       return ec;
     },
     true},
};

class ChangedDuringCopyOnWindows : public Workspace,
                                   public ::testing::WithParamInterface<MeddleCase> {};

TEST_P(ChangedDuringCopyOnWindows, NoUnfaithfulCopyReplacesIt) {
  const Bytes container = MakeContainer(48, 0);  // several chunks, so progress comes mid-copy
  WriteBytes(container_, container);
  std::optional<std::error_code> meddled;
  const vrx::ProgressFn progress = [&](std::uint64_t, std::uint64_t) {
    if (!meddled) meddled = GetParam().meddle(container_);
    return true;
  };
  const Bytes slot = SlotImage();

  const Failure failure =
      vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0, progress);

  ASSERT_TRUE(meddled.has_value());
  EXPECT_EQ(static_cast<bool>(*meddled), GetParam().refused) << meddled->message();
  if (GetParam().refused) {
    EXPECT_EQ(failure, Failure{});
    EXPECT_TRUE(SameBytes(ReadBytes(container_), Cat({slot, container})));
  } else {
    EXPECT_EQ(failure, Failure{FailureKind::kReadContainer});
  }
  EXPECT_FALSE(CopyExists());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedDuringCopyOnWindows, ::testing::ValuesIn(kMeddleCases),
                         RowName());

// The card that fills up during the copy is made on Linux (a small tmpfs); Wine can give a
// Windows program no small volume of its own.
TEST_F(WindowsRewrite, CopyOnAFullDisk) {
  GTEST_SKIP() << "Wine cannot make a full disk for a Windows program; the Linux tests fill a "
                  "small tmpfs and a link to /dev/full instead";
}

// The largest container, sparse: the copy reaches its last virtual disk, past 2^31 and up to
// 4 GiB less one disk, and keeps its holes.
TEST_F(WindowsRewrite, FullSparseContainerReplacedAtTheLastPosition) {
  const auto free = files::FreeSpace(dir_.Path());
  if (free && *free < vrx::kMaxContainerSize + (64u << 20)) {
    GTEST_SKIP() << "the temporary folder's volume has no room for a full container";
  }
  testing_support::MakeSparseFile(container_, vrx::kMaxContainerSize);
  const std::uint64_t last = vrx::SlotOffset(vrx::kLastPosition);
  const Bytes first = Pattern(kSlot, 1), middle = Pattern(kSlot, 2), lastButOne = Pattern(kSlot, 3);
  WriteAt(container_, 0, first);
  WriteAt(container_, vrx::SlotOffset(2'478), middle);  // the first disk past 2^31
  WriteAt(container_, last - kSlot, lastButOne);
  const Bytes slot = SlotImage();

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, vrx::kLastPosition, 0),
            Failure{});
  EXPECT_EQ(fs::file_size(container_), vrx::kMaxContainerSize);
  EXPECT_TRUE(SameBytes(ReadAt(container_, 0, kSlot), first));
  EXPECT_TRUE(SameBytes(ReadAt(container_, vrx::SlotOffset(2'478), kSlot), middle));
  EXPECT_TRUE(SameBytes(ReadAt(container_, last - kSlot, kSlot), lastButOne));
  EXPECT_TRUE(SameBytes(ReadAt(container_, last, kSlot), slot));
  EXPECT_TRUE(SameBytes(ReadAt(container_, vrx::SlotOffset(1'000), kSlot), Bytes(kSlot, 0)));
  // Holes stayed holes: the copy stores little more than the five disks written.
  EXPECT_LT(files::ReclaimableSize(container_), 64u << 20);
}

}  // namespace
}  // namespace rewrite_test
