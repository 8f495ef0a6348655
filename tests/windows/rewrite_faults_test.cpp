// What a rewrite meets on Windows its own way, where the Linux tests use links, named pipes,
// owners and permission bits: files held open by other programs, read-only and hidden
// containers, other names of a file, long names, the largest container; a change in place that
// cannot write the container, or whose card stops taking writes.
#include "tests/support/windows_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "container/change_lock.h"
#include "container/copy_file.h"
#include "container/journal.h"
#include "container/rewrite.h"
#include "container/staged_images.h"
#include "platform/files/files.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/system_files.h"
#include "tests/windows/held_open.h"

namespace rewrite_test {
namespace {

namespace fs = std::filesystem;
using testing_support::Pattern;
using testing_support::PrintTo;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;
using windows_test::HeldOpen;

class WindowsRewrite : public Workspace {};

// Another program holds the container open, or the user made it read-only. Where it lets others
// write but not remove it, the change is made by the copy, whose rename cannot replace it: the
// complete copy stays beside it. Where it lets nobody write, no handle for the lock can be had:
// the change waits a moment, then is refused as busy. A read-only container is not changed at
// all. The container keeps its bytes every time.
struct UnreplaceableCase {
  const char* name;
  bool readOnly;
  DWORD share;  // of the other program's handle, when it holds one
  FailureKind failure;
  bool copyStays;
};
const UnreplaceableCase kUnreplaceable[] = {
    {"HeldOpenWithoutRemoving", false, FILE_SHARE_READ | FILE_SHARE_WRITE, FailureKind::kRenameCopy,
     true},
    {"HeldOpenWithoutWriting", false, FILE_SHARE_READ, FailureKind::kBusy, false},
    {"ReadOnly", true, 0, FailureKind::kReadOnlyContainer, false}};

class Unreplaceable : public Workspace, public ::testing::WithParamInterface<UnreplaceableCase> {};

TEST_P(Unreplaceable, KeepsTheContainer) {
  const UnreplaceableCase& row = GetParam();
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  const Bytes slot = SlotImage();
  std::optional<HeldOpen> reader;
  if (row.readOnly) {
    ASSERT_TRUE(SetFileAttributesW(container_.c_str(), FILE_ATTRIBUTE_READONLY));
  } else {
    reader.emplace(container_, GENERIC_READ, row.share);
    ASSERT_TRUE(reader->Held());
  }

  const Failure failure = vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 1, 0);

  EXPECT_EQ(failure.kind, row.failure);
  reader.reset();
  SetFileAttributesW(container_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  ASSERT_EQ(fs::exists(copy_), row.copyStays);
  if (row.copyStays) {
    EXPECT_EQ(failure.file, copy_);
    EXPECT_TRUE(
        SameBytes(ReadBytes(copy_), Cat({Disk(container, 0), slot, From(container, kSlot)})));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Unreplaceable, ::testing::ValuesIn(kUnreplaceable), RowName());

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

// Something at the copy's name: removed when ours (never written through), else left alone and
// the change refused. Windows' own counterparts of the links and pipes of the Linux table.
struct PlantCase {
  const char* name;
  std::function<void(const fs::path& copy, const fs::path& container, const fs::path& other)> plant;
  FailureKind failure;
  bool left;  // what was planted stays
};
const PlantCase kPlantCases[] = {
    {"LeftoverCopy",
     [](const fs::path& copy, const fs::path&, const fs::path&) {
       WriteBytes(copy, Pattern(5'000, 9));
     },
     FailureKind::kNone, false},
    {"HardLinkToAnotherFile",
     [](const fs::path& copy, const fs::path&, const fs::path& other) {
       fs::create_hard_link(other, copy);
     },
     FailureKind::kNone, false},
    {"Folder",
     [](const fs::path& copy, const fs::path&, const fs::path&) { fs::create_directory(copy); },
     FailureKind::kCopyNameTaken, true},
    {"ReadOnlyFile",
     [](const fs::path& copy, const fs::path&, const fs::path&) {
       WriteBytes(copy, Pattern(5'000, 9));
       SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_READONLY);
     },
     FailureKind::kCopyNameTaken, true},
};

class CopyName : public Workspace, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(CopyName, OfOurOwnIsRemovedAndNeverFollowed) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  const fs::path other = dir_ / "other.bin";
  const Bytes otherBytes = Pattern(5'000, 77);
  WriteBytes(other, otherBytes);
  GetParam().plant(copy_, container_, other);

  const Failure failure = vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0);

  EXPECT_EQ(failure.kind, GetParam().failure);
  const bool refused = GetParam().failure != FailureKind::kNone;
  EXPECT_TRUE(SameBytes(ReadBytes(container_), refused ? container : Disk(container, 1)));
  EXPECT_TRUE(SameBytes(ReadBytes(other), otherBytes));
  EXPECT_EQ(CopyExists(), GetParam().left);
  SetFileAttributesW(copy_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Plants, CopyName, ::testing::ValuesIn(kPlantCases), RowName());

// A leftover copy that another program holds open cannot be cleared: refused, and left alone.
TEST_F(WindowsRewrite, LeftoverCopyHeldOpenIsRefused) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  const Bytes leftover = Pattern(700, 2);
  WriteBytes(copy_, leftover);
  {
    const HeldOpen writer(copy_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.Held());

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0).kind,
              FailureKind::kOpenCopy);
  }
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_TRUE(SameBytes(ReadBytes(copy_), leftover));
}

// A name too long for ".new" (255 UTF-16 units at most: this one has 254) takes a shorter copy
// name beside it.
TEST_F(WindowsRewrite, NameTooLongForTheCopyTakesAShorterOne) {
  container_ = dir_.Path() /
               fs::path(std::u8string(200, u8'k') + u8"ž" + std::u8string(49, u8'k') + u8".vrx");
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  const fs::path shortName = vrx::ShortCopyPathFor(container_);
  EXPECT_EQ(shortName.parent_path(), dir_.Path());
  WriteBytes(shortName, Pattern(3'000, 5));  // left by an earlier crash: ours, replaced

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disk(container, 1)));
  EXPECT_FALSE(fs::exists(shortName));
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
  EXPECT_LT(testing_support::StoredBytes(container_), 64u << 20);
}

// ----- Changes in place -----

vrx::ChangeOptions InPlace() {
  vrx::ChangeOptions options;
  options.way = vrx::WriteWay::kInPlace;
  return options;
}

// A read-only container asked to change in place is neither opened for writing nor replaced by a
// copy: refused before anything is written, as it is asked before a question.
TEST_F(WindowsRewrite, ReadOnlyContainerInPlaceIsNeitherWrittenNorReplaced) {
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  ASSERT_TRUE(SetFileAttributesW(container_.c_str(), FILE_ATTRIBUTE_READONLY));

  const Failure failure =
      vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, {}, InPlace());

  EXPECT_EQ(failure.kind, FailureKind::kReadOnlyContainer);
  EXPECT_EQ(vrx::MayChange(container_).kind, FailureKind::kReadOnlyContainer);
  SetFileAttributesW(container_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(fs::exists(copy_));
  EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
}

// The card stops taking writes at a moment of a change in place (its descriptors swapped for a
// device on which every write fails as on a full card, the undo's writes included): the journal
// stays, and the next open puts the old container back, to the byte. Windows' counterpart of
// the Linux tests that shut an ext4 down.
struct StopCase {
  const char* name;
  int atReport;  // the writes fail from this progress report on (1: the first)
};
const StopCase kStopCases[] = {{"BeforeTheFirstWrite", 1}, {"BetweenTwoChunks", 2}};

class CardStops : public Workspace, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CardStops, NextOpenUndoesTheChange) {
  if (!testing_support::FullDevice()) {
    GTEST_SKIP() << "no device here on which every write fails (Wine passes Linux's /dev/full "
                    "through Z:; Windows has none)";
  }
  const Bytes container = MakeContainer(24, 0);
  WriteBytes(container_, container);
  // Twenty-two disks: two chunks of writing.
  std::optional<vrx::StagedImages> staged = StageCopies(dir_.Path(), Pattern(kSlot, 8), 1, 22);
  ASSERT_TRUE(staged.has_value());
  int reports = 0;
  bool stopped = false;
  const vrx::ProgressFn stopAt = [&](std::uint64_t, std::uint64_t) {
    if (++reports == GetParam().atReport) stopped = testing_support::FillOpenFile(container_);
    return true;
  };

  EXPECT_EQ(vrx::ImportImages(container_, *staged, vrx::rmReplace, stopAt, InPlace()).kind,
            FailureKind::kUndoFailed);
  ASSERT_TRUE(stopped) << "the container's writes could not be made to fail";
  EXPECT_TRUE(fs::exists(dir_ / "disks.vrx.journal"));
  EXPECT_EQ(vrx::RecoverContainer(container_).kind, vrx::RecoveryKind::kUndone);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(fs::exists(dir_ / "disks.vrx.journal"));
}

INSTANTIATE_TEST_SUITE_P(Moments, CardStops, ::testing::ValuesIn(kStopCases), RowName());

}  // namespace
}  // namespace rewrite_test
