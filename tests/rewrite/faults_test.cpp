// Real faults during a rewrite: none of them may change the container or leave a partial copy.
#ifndef _WIN32
#include <sys/mount.h>
#endif
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "container/change_lock.h"
#include "container/rewrite.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/access_pause.h"
#include "tests/support/file_systems.h"
#include "tests/support/system_files.h"
#include "tests/support/unprivileged.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;
using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;

class RewriteFaults : public Workspace {
 protected:
  // The rewrite as an unprivileged user, for whom permission bits count; the failure's kind.
  std::optional<int> RewriteUnprivileged(vrx::RewriteMode mode, int position) {
    return testing_support::RunUnprivileged([&] {
      return static_cast<int>(vrx::RewriteContainer(container_, Buffer(), mode, position, 1).kind);
    });
  }
};

TEST_F(RewriteFaults, ReadOnlyFolderRefusesTheCopy) {
  if (const std::string why = testing_support::NoUnprivilegedUser(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  fs::permissions(container_, fs::perms(0666));  // the user may change it, not its folder
  fs::permissions(dir_.Path(), fs::perms(0555));

  const std::optional<int> kind = RewriteUnprivileged(vrx::rmInsert, 1);

  ASSERT_TRUE(kind.has_value()) << "cannot run as an unprivileged user";
  EXPECT_EQ(*kind, static_cast<int>(FailureKind::kOpenCopy));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

TEST_F(RewriteFaults, UnreadableContainerCreatesNothing) {
  if (const std::string why = testing_support::NoUnprivilegedUser(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  fs::permissions(container_, fs::perms::none);
  fs::permissions(dir_.Path(), fs::perms(0777));

  const std::optional<int> kind = RewriteUnprivileged(vrx::rmReplace, 0);

  ASSERT_TRUE(kind.has_value()) << "cannot run as an unprivileged user";
  EXPECT_EQ(*kind, static_cast<int>(FailureKind::kOpenContainer));
  fs::permissions(container_, fs::perms::owner_read);  // for a test run without root
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

TEST_F(RewriteFaults, NoContainerButBlankingStillBlanks) {
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsertBlank, 0, 1),
            Failure{FailureKind::kOpenContainer});
  EXPECT_TRUE(SameBytes(buffer_, BlankedBuffer()));
  EXPECT_FALSE(CopyExists());
  EXPECT_FALSE(fs::exists(container_));
}

TEST_F(RewriteFaults, FolderAsContainerIsNotOpened) {
  fs::create_directory(container_);
  const Bytes buffer = buffer_;

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0),
            Failure{FailureKind::kOpenContainer});
  EXPECT_EQ(vrx::MoveDisk(container_, 0, 1), Failure{FailureKind::kOpenContainer});
  EXPECT_TRUE(fs::is_directory(container_));
  EXPECT_FALSE(CopyExists());
  EXPECT_TRUE(SameBytes(buffer_, buffer));
}

// The container's path is a mount point, which no rename can replace: the complete copy stays.
TEST_F(RewriteFaults, FailedRenameKeepsContainerAndCompleteCopy) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows mounts no file over another; the Windows tests fail the rename with a "
                  "read-only container instead";
#else
  const Bytes container = MakeContainer(3, 0);
  const fs::path mounted = dir_ / "mounted.vrx";
  WriteBytes(mounted, container);
  WriteBytes(container_, {});
  const testing_support::ScopedMount bind(mounted.c_str(), container_, nullptr, MS_BIND, nullptr);
  if (!bind.Mounted()) GTEST_SKIP() << "cannot bind-mount a file here: " << bind.Why();
  const Bytes slot = SlotImage();

  const Failure failure = vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 1, 0);
  EXPECT_EQ(failure.kind, FailureKind::kRenameCopy);
  EXPECT_EQ(failure.file, copy_);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_TRUE(SameBytes(ReadBytes(copy_), Cat({Disk(container, 0), slot, From(container, kSlot)})));
#endif
}

// A container of several chunks, so that progress is reported several times during the copy.
constexpr std::size_t kManyDisks = 48;

// Someone changes the container while it is being copied, or once the copy is durable and
// just before the rename: the copy is not a faithful one, so it must not replace what now
// stands under the container's name.
struct MeddleCase {
  const char* name;
  bool afterTheSync;  // at the last report (the copy is durable), else at the first
  std::function<void(const fs::path& container)> meddle;
  // What the path holds after the meddling, or nothing.
  std::function<std::optional<Bytes>(const Bytes& container)> left;
};
const Bytes kForeign = Pattern(3'000, 41);
Bytes WithForeignBytesAtDisk20(const Bytes& c) {
  Bytes out = c;
  std::copy_n(kForeign.begin(), 4, out.begin() + 20 * kSlot + 100);
  return out;
}
const MeddleCase kMeddleCases[] = {
    {"Truncated", false, [](const fs::path& c) { fs::resize_file(c, 10 * kSlot); },
     [](const Bytes& c) { return std::optional(Slice(c, 0, 10 * kSlot)); }},
    {"Grown", false, [](const fs::path& c) { WriteAt(c, fs::file_size(c), kForeign); },
     [](const Bytes& c) {
       return std::optional(Cat({c, kForeign}));
     }},
    {"Removed", false, [](const fs::path& c) { fs::remove(c); },
     [](const Bytes&) { return std::optional<Bytes>(); }},
    {"ReplacedByAnotherFile", false,
     [](const fs::path& c) {
       WriteBytes(c.string() + ".other", kForeign);
       fs::rename(c.string() + ".other", c);
     },
     [](const Bytes&) { return std::optional(kForeign); }},
    {"FourBytesWrittenAfterTheSync", true,
     [](const fs::path& c) { WriteAt(c, 20 * kSlot + 100, Slice(kForeign, 0, 4)); },
     [](const Bytes& c) { return std::optional(WithForeignBytesAtDisk20(c)); }},
    {"TruncatedAfterTheSync", true, [](const fs::path& c) { fs::resize_file(c, 10 * kSlot); },
     [](const Bytes& c) { return std::optional(Slice(c, 0, 10 * kSlot)); }},
    {"GrownAfterTheSync", true, [](const fs::path& c) { WriteAt(c, fs::file_size(c), kForeign); },
     [](const Bytes& c) {
       return std::optional(Cat({c, kForeign}));
     }},
};

class ContainerChanged : public Workspace, public ::testing::WithParamInterface<MeddleCase> {};

TEST_P(ContainerChanged, TheChangeIsRefusedAndTheOtherProgramsWorkStands) {
  const MeddleCase& row = GetParam();
#ifdef _WIN32
  if (std::string_view(row.name) == "ReplacedByAnotherFile") {
    GTEST_SKIP() << "Windows lets no program rename a file over one that another has open";
  }
  if (std::string_view(row.name) == "Removed" && testing_support::UnderWine()) {
    GTEST_SKIP() << "Wine does not say that a file was removed while it is open";
  }
#endif
  const Bytes container = MakeContainer(kManyDisks, 0);
  WriteBytes(container_, container);
  bool meddled = false;
  bool copyWasDurable = false;
  const vrx::ProgressFn progress = [&](std::uint64_t done, std::uint64_t total) {
    if (!meddled && (!row.afterTheSync || done == total)) {
      copyWasDurable = done == total;
      row.meddle(container_);
      meddled = true;
    }
    return true;
  };

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0, progress),
            Failure{FailureKind::kContainerChanged});
  ASSERT_TRUE(meddled);
  EXPECT_EQ(copyWasDurable, row.afterTheSync);
  const std::optional<Bytes> left = row.left(container);
  ASSERT_EQ(fs::exists(container_), left.has_value());
  if (left) {
    EXPECT_TRUE(SameBytes(ReadBytes(container_), *left));
  }
  EXPECT_FALSE(CopyExists());
}

INSTANTIATE_TEST_SUITE_P(Cases, ContainerChanged, ::testing::ValuesIn(kMeddleCases), RowName());

// Another program takes the copy away, or puts a file of its own in its place, before the
// rename: only the file this change wrote may replace the container, and what that program put
// there is not ours to remove.
TEST_F(RewriteFaults, CopyReplacedByAnotherProgramIsNeverRenamed) {
  const Bytes container = MakeContainer(3, 0);
#ifdef _WIN32
  // Windows keeps the name of a file removed while open until it is closed, so nobody can put
  // a file of their own there meanwhile; Wine does not even say that it was removed.
  if (testing_support::UnderWine()) GTEST_SKIP() << "Wine does not say that a file was removed";
  for (const bool removed : {true}) {
#else
  for (const bool removed : {true, false}) {
#endif
    SCOPED_TRACE(removed ? "removed" : "replaced");
    WriteBytes(container_, container);
    const vrx::ProgressFn meddle = [&](std::uint64_t done, std::uint64_t total) {
      if (done == total) {
        fs::remove(copy_);
        if (!removed) WriteBytes(copy_, kForeign);
      }
      return true;
    };

    const Failure failure =
        vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0, meddle);

    EXPECT_EQ(failure.kind, FailureKind::kCopyChanged);
    EXPECT_EQ(failure.file, copy_);
    EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
    EXPECT_EQ(CopyExists(), !removed);
    if (!removed) {
      EXPECT_TRUE(SameBytes(ReadBytes(copy_), kForeign));
      fs::remove(copy_);
    }
  }
}

TEST_F(RewriteFaults, CancelInTheMiddleLeavesContainerAndNoCopy) {
  const Bytes container = MakeContainer(kManyDisks, 0);
  WriteBytes(container_, container);
  int calls = 0;
  std::uint64_t cancelledAt = 0;
  std::uint64_t total = 0;
  const vrx::ProgressFn cancel = [&](std::uint64_t done, std::uint64_t of) {
    cancelledAt = done;
    total = of;
    return ++calls < 2;
  };

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 3, 0, cancel),
            Failure{FailureKind::kCancelled});
  EXPECT_GT(cancelledAt, 0u);
  EXPECT_LT(cancelledAt, total);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

// The progress counts the bytes that reached the device, and its last report comes once the
// copy is durable: a bar that stands at 100 % has nothing left to wait for.
TEST_F(RewriteFaults, ProgressClimbsToTheCopysLength) {
  WriteBytes(container_, MakeContainer(kManyDisks, 0));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  const vrx::ProgressFn record = [&](std::uint64_t done, std::uint64_t total) {
    calls.emplace_back(done, total);
    return true;
  };

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0, record), Failure{});
  const std::uint64_t length = (kManyDisks + 1) * kSlot;
  ASSERT_GE(calls.size(), 3u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].second, length);
    if (i > 0) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
  }
  EXPECT_EQ(calls.back().first, length);
  EXPECT_LT(calls[calls.size() - 2].first, length);
  EXPECT_EQ(fs::file_size(container_), length);
}

// A small file system of its own, so that "not enough space" is real.
class SmallFileSystem : public Workspace {
 protected:
  explicit SmallFileSystem(const std::string& size = "4m")
      : card_(dir_ / "card"), mount_(card_, size) {}
  void SetUp() override {
    if (!mount_.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount_.Why();
    container_ = card_ / "disks.vrx";
    copy_ = card_ / "disks.vrx.new";
  }

  fs::path card_;
  testing_support::Tmpfs mount_;
};

TEST_F(SmallFileSystem, CopyThatDoesNotFitIsRefusedBeforeWriting) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);

  const Failure failure = vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0);
  EXPECT_EQ(failure.kind, FailureKind::kNoSpace);
  EXPECT_EQ(failure.file, copy_);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

TEST_F(SmallFileSystem, LeftoverCopyCountsAsFreeSpace) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  WriteBytes(copy_, Pattern(2 * kSlot, 3));  // without it, a third copy would not fit
  const Bytes slot = SlotImage();

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 0, 0), Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Cat({slot, Disk(container, 1)})));
  EXPECT_FALSE(CopyExists());
}

// The file system fills up in the middle of the copy (another program takes the space once
// the first chunk is written), whichever piece comes next: a container range, the slot image,
// blank disks, pad bytes, a moved disk.
struct FullCase {
  const char* name;
  std::size_t disks;
  std::size_t extra;
  std::function<Failure(const fs::path&, vrx::BufferSpan, const vrx::ProgressFn&)> change;
};
// 19 disks fit in the first chunk of 16 MiB, 21 do not.
const FullCase kFullCases[] = {
    {"ContainerRange", 21, 0,
     [](const fs::path& c, vrx::BufferSpan b, const vrx::ProgressFn& p) {
       return vrx::RewriteContainer(c, b, vrx::rmDelete, 0, 0, p);
     }},
    {"SlotImage", 21, 0,
     [](const fs::path& c, vrx::BufferSpan b, const vrx::ProgressFn& p) {
       return vrx::RewriteContainer(c, b, vrx::rmReplace, 19, 0, p);
     }},
    {"BlankDisks", 21, 0,
     [](const fs::path& c, vrx::BufferSpan b, const vrx::ProgressFn& p) {
       return vrx::RewriteContainer(c, b, vrx::rmInsertBlank, 19, 2, p);
     }},
    {"PadBytes", 19, 1'000,
     [](const fs::path& c, vrx::BufferSpan b, const vrx::ProgressFn& p) {
       return vrx::RewriteContainer(c, b, vrx::rmInsert, 30, 0, p);
     }},
    {"MovedDisk", 21, 0,
     [](const fs::path& c, vrx::BufferSpan, const vrx::ProgressFn& p) {
       return vrx::MoveDisk(c, 20, 0, p);
     }},
};

class FullInTheMiddle : public SmallFileSystem, public ::testing::WithParamInterface<FullCase> {
 protected:
  FullInTheMiddle() : SmallFileSystem("48m") {}
};

TEST_P(FullInTheMiddle, SaysThereIsNoSpaceAndLeavesTheContainer) {
  const FullCase& row = GetParam();
  const Bytes container = MakeContainer(row.disks, row.extra);
  WriteBytes(container_, container);
  bool filled = false;
  const vrx::ProgressFn fill = [&](std::uint64_t, std::uint64_t) {
    if (!filled) testing_support::FillUp(card_ / "other program's file");
    filled = true;
    return true;
  };

  const Failure failure = row.change(container_, Buffer(), fill);

  EXPECT_TRUE(filled);
  EXPECT_EQ(failure.kind, FailureKind::kNoSpace);
  EXPECT_EQ(failure.file, copy_);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

INSTANTIATE_TEST_SUITE_P(Pieces, FullInTheMiddle, ::testing::ValuesIn(kFullCases), RowName());

// A change that has waited all its patience and then finds the file it locked replaced (the
// holder before it finished by renaming its result over the container) locks the new file: the
// holder is gone, so the change is not refused as busy. Its open of the container is held until
// the file has been replaced, and it may wait no time at all.
TEST_F(RewriteFaults, LockWonOnAReplacedFileAfterThePatienceIsSpentMovesToTheNewFile) {
  const Bytes before = MakeContainer(2, 0, 1);
  const Bytes result = MakeContainer(3, 0, 2);
  WriteBytes(container_, before);
  testing_support::AccessPause pause(container_, testing_support::AccessPause::Event::kOpen);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();

  std::future<vrx::LockedContainer> locking = std::async(std::launch::async, [&] {
    return vrx::LockForChange(container_, std::chrono::milliseconds(0));
  });
  ASSERT_TRUE(pause.HoldWhen([](pid_t pid) { return pid == ::getpid(); }).has_value());
  const fs::path theirs = dir_ / "theirs.tmp";
  WriteBytes(theirs, result);
  fs::rename(theirs, container_);
  pause.Release();

  vrx::LockedContainer locked = locking.get();
  ASSERT_EQ(locked.failure, Failure{});
  ASSERT_TRUE(locked.lock.has_value());
  EXPECT_TRUE(locked.lock->Container().IsAt(container_));
  EXPECT_EQ(locked.lock->Container().Size(), result.size());
}

}  // namespace
}  // namespace rewrite_test
