// Real faults during a rewrite: none of them may change the container or leave a partial copy.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "container/rewrite.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/scoped_mount.h"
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

using testing_support::ScopedMount;

// A copy that cannot be written ("no space left" on every write) fails at its first piece,
// whichever kind that is: a container range, the slot image, blank disks.
struct FullDeviceCase {
  const char* name;
  vrx::RewriteMode mode;
  int position;
};
const FullDeviceCase kFullDeviceCases[] = {
    {"InsertAt1", vrx::rmInsert, 1},
    {"ReplaceAt0", vrx::rmReplace, 0},
    {"DeleteAt0", vrx::rmDelete, 0},
    {"BlankAt0", vrx::rmInsertBlank, 0},
};

class CopyOnFullDevice : public Workspace, public ::testing::WithParamInterface<FullDeviceCase> {};

TEST_P(CopyOnFullDevice, ContainerUnchangedAndLinkRemoved) {
  const FullDeviceCase& row = GetParam();
  const Bytes container = MakeContainer(3, 0);
  WriteBytes(container_, container);
  fs::create_symlink("/dev/full", copy_);

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), row.mode, row.position, 1),
            Failure{FailureKind::kWriteCopy});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

INSTANTIATE_TEST_SUITE_P(Modes, CopyOnFullDevice, ::testing::ValuesIn(kFullDeviceCases), RowName());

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
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  fs::permissions(container_, fs::perms(0644));
  fs::permissions(dir_.Path(), fs::perms(0555));

  const std::optional<int> kind = RewriteUnprivileged(vrx::rmInsert, 1);

  ASSERT_TRUE(kind.has_value()) << "cannot run as an unprivileged user";
  EXPECT_EQ(*kind, static_cast<int>(FailureKind::kOpenCopy));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

TEST_F(RewriteFaults, UnreadableContainerCreatesNothing) {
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

// A ".new" that is the container under another name must not be truncated into.
TEST_F(RewriteFaults, CopyPathLinkedToContainerIsRefused) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    if (hard) {
      fs::create_hard_link(container_, copy_);
    } else {
      fs::create_symlink(container_, copy_);
    }

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0),
              Failure{FailureKind::kOpenCopy});
    EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
    fs::remove(copy_);
  }
}

// A ".new" that takes the bytes without keeping them (a link to /dev/null, a pipe's reader
// gone quiet) must never be renamed over the container: that would replace it with the link.
TEST_F(RewriteFaults, CopyPathLinkedToDeviceThatKeepsNothingIsRefused) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  fs::create_symlink("/dev/null", copy_);

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0),
            Failure{FailureKind::kWriteCopy});
  EXPECT_FALSE(fs::is_symlink(container_));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));  // the link is gone, /dev/null stays
  EXPECT_TRUE(fs::exists("/dev/null"));
}

// A ".new" that is another name of some other file: that file is left as it was, and the
// rewrite goes on with a fresh copy of its own.
TEST_F(RewriteFaults, CopyPathLinkedToAnotherFileLeavesThatFileAlone) {
  const Bytes container = MakeContainer(2, 0);
  const Bytes other = Pattern(5000, 77);
  const fs::path otherPath = container_.parent_path() / "other.bin";
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    WriteBytes(container_, container);
    WriteBytes(otherPath, other);
    if (hard) {
      fs::create_hard_link(otherPath, copy_);
    } else {
      fs::create_symlink(otherPath, copy_);
    }

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), Failure{});
    EXPECT_TRUE(SameBytes(ReadBytes(otherPath), other));
    EXPECT_FALSE(fs::is_symlink(container_));
    EXPECT_TRUE(SameBytes(ReadBytes(container_), Disk(container, 1)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));
  }
}

// A ".new" that leads nowhere or waits for a reader: no stray file is made where the link
// points, and a pipe nobody reads refuses the copy at once instead of hanging.
TEST_F(RewriteFaults, CopyPathLinkedToNothingOrAQuietPipe) {
  const Bytes container = MakeContainer(2, 0);
  const fs::path nowhere = container_.parent_path() / "elsewhere" / "target";
  fs::create_directories(nowhere.parent_path());
  WriteBytes(container_, container);
  fs::create_symlink(nowhere, copy_);
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0), Failure{});
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), Disk(container, 1)));

  WriteBytes(container_, container);
  ASSERT_EQ(::mkfifo(copy_.c_str(), 0600), 0);
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0),
            Failure{FailureKind::kOpenCopy});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
}

TEST_F(RewriteFaults, FolderAtCopyPathRefusesTheCopy) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  fs::create_directory(copy_);

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0),
            Failure{FailureKind::kOpenCopy});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_TRUE(fs::is_directory(copy_));
}

// The container's path is a mount point, which no rename can replace: the complete copy stays.
TEST_F(RewriteFaults, FailedRenameKeepsContainerAndCompleteCopy) {
  const Bytes container = MakeContainer(3, 0);
  const fs::path mounted = dir_ / "mounted.vrx";
  WriteBytes(mounted, container);
  WriteBytes(container_, {});
  const ScopedMount bind(mounted.c_str(), container_, nullptr, MS_BIND, nullptr);
  if (!bind.Mounted()) GTEST_SKIP() << "cannot bind-mount a file here: " << bind.Why();
  const Bytes slot = SlotImage();

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 1, 0),
            Failure{FailureKind::kRenameCopy});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_TRUE(SameBytes(ReadBytes(copy_), Cat({Disk(container, 0), slot, From(container, kSlot)})));
}

// A container of several chunks, so that progress is reported several times during the copy.
constexpr std::size_t kManyDisks = 48;

// Someone changes the container while it is being copied: the copy is not a faithful one, so it
// must not replace what now stands under the container's name.
struct MeddleCase {
  const char* name;
  std::function<void(const fs::path& container)> meddle;
  // What the path holds after the meddling, or nothing.
  std::function<std::optional<Bytes>(const Bytes& container)> left;
};
const Bytes kForeign = Pattern(3'000, 41);
const MeddleCase kMeddleCases[] = {
    {"Truncated", [](const fs::path& c) { fs::resize_file(c, 10 * kSlot); },
     [](const Bytes& c) { return std::optional(Slice(c, 0, 10 * kSlot)); }},
    {"Grown", [](const fs::path& c) { WriteAt(c, fs::file_size(c), kForeign); },
     [](const Bytes& c) {
       return std::optional(Cat({c, kForeign}));
     }},
    {"Removed", [](const fs::path& c) { fs::remove(c); },
     [](const Bytes&) { return std::optional<Bytes>(); }},
    {"ReplacedByAnotherFile",
     [](const fs::path& c) {
       WriteBytes(c.string() + ".other", kForeign);
       fs::rename(c.string() + ".other", c);
     },
     [](const Bytes&) { return std::optional(kForeign); }},
};

class ContainerChangedDuringCopy : public Workspace,
                                   public ::testing::WithParamInterface<MeddleCase> {};

TEST_P(ContainerChangedDuringCopy, ReadFailureAndNoCopy) {
  const MeddleCase& row = GetParam();
  const Bytes container = MakeContainer(kManyDisks, 0);
  WriteBytes(container_, container);
  std::optional<std::uint64_t> meddledAt;
  std::uint64_t total = 0;
  const vrx::ProgressFn progress = [&](std::uint64_t done, std::uint64_t of) {
    if (!meddledAt) row.meddle(container_);
    meddledAt = meddledAt.value_or(done);
    total = of;
    return true;
  };

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0, progress),
            Failure{FailureKind::kReadContainer});
  ASSERT_TRUE(meddledAt.has_value());
  EXPECT_LT(*meddledAt, total) << "the change came after the copy, not during it";
  const std::optional<Bytes> left = row.left(container);
  ASSERT_EQ(fs::exists(container_), left.has_value());
  if (left) {
    EXPECT_TRUE(SameBytes(ReadBytes(container_), *left));
  }
  EXPECT_FALSE(CopyExists());
}

INSTANTIATE_TEST_SUITE_P(Cases, ContainerChangedDuringCopy, ::testing::ValuesIn(kMeddleCases),
                         RowName());

TEST_F(RewriteFaults, CancelInTheMiddleLeavesContainerAndNoCopy) {
  const Bytes container = MakeContainer(kManyDisks, 0);
  WriteBytes(container_, container);
  std::uint64_t cancelledAt = 0;
  std::uint64_t total = 0;
  const vrx::ProgressFn cancel = [&](std::uint64_t done, std::uint64_t of) {
    cancelledAt = done;
    total = of;
    return false;
  };

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 3, 0, cancel),
            Failure{FailureKind::kCancelled});
  EXPECT_GT(cancelledAt, 0u);
  EXPECT_LT(cancelledAt, total);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

TEST_F(RewriteFaults, ProgressClimbsToTheCopysLength) {
  WriteBytes(container_, MakeContainer(kManyDisks, 0));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  const vrx::ProgressFn record = [&](std::uint64_t done, std::uint64_t total) {
    calls.emplace_back(done, total);
    return true;
  };

  ASSERT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0, record), Failure{});
  const std::uint64_t length = (kManyDisks + 1) * kSlot;
  ASSERT_GE(calls.size(), 2u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].second, length);
    if (i > 0) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
  }
  EXPECT_EQ(calls.back().first, length);
  EXPECT_EQ(fs::file_size(container_), length);
}

// A small file system of its own, so that "not enough space" is real.
class SmallFileSystem : public Workspace {
 protected:
  void SetUp() override {
    if (!mount_.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount_.Why();
    container_ = card_ / "disks.vrx";
    copy_ = card_ / "disks.vrx.new";
  }

  // 4 MiB: room for two copies of two virtual disks, not for a third disk beside them.
  fs::path card_ = [this] {
    fs::create_directory(dir_ / "card");
    return dir_ / "card";
  }();
  ScopedMount mount_{"tmpfs", card_, "tmpfs", MS_NOSUID | MS_NODEV, "size=4m"};
};

TEST_F(SmallFileSystem, CopyThatDoesNotFitIsRefusedBeforeWriting) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);

  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0),
            Failure{FailureKind::kNoSpace});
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

}  // namespace
}  // namespace rewrite_test
