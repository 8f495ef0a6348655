// One changer at a time, on every system: a change waits a moment for another changer, then is
// refused; and it waits for one that finishes by renaming its copy over the container, then
// works on that result (where the rename cannot keep the lock, as on FAT32 under Windows, the
// lock on the copy keeps the waiting change off the old file meanwhile). Only a user who may
// write the container can hold the lock.
#ifndef _WIN32
#include <sys/file.h>
#endif

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "container/change_lock.h"
#include "container/copy_file.h"
#include "container/rewrite.h"
#include "platform/files/files.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/unprivileged.h"

namespace rewrite_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using vrx::Failure;
using vrx::FailureKind;
using Clock = std::chrono::steady_clock;

TEST_F(Workspace, ChangeWaitsAMomentForAnotherChangerThenIsRefused) {
  const Bytes container = MakeContainer(2, 0);
  WriteBytes(container_, container);
  vrx::LockedContainer other = vrx::LockForChange(container_);
  ASSERT_TRUE(other.lock.has_value());

  const auto start = Clock::now();
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0),
            Failure{FailureKind::kBusy});
  EXPECT_GE(Clock::now() - start, vrx::kChangeLockPatience);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), container));
  EXPECT_FALSE(CopyExists());
}

// The changer before us ends as a change does: its copy, covered by the lock, renamed over the
// container while we wait. The lock we may win on the old file is worthless, and the change is
// made on the new one.
TEST_F(Workspace, ChangeWaitsForAChangerThatFinishesAndWorksOnItsResult) {
  const Bytes before = MakeContainer(2, 0, 1);
  const Bytes result = MakeContainer(3, 0, 2);
  WriteBytes(container_, before);
  std::optional<vrx::LockedContainer> other = vrx::LockForChange(container_);
  ASSERT_TRUE(other->lock.has_value());

  std::future<Failure> waiting = std::async(std::launch::async, [&] {
    return vrx::RewriteContainer(container_, Buffer(), vrx::rmDelete, 0, 0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  files::Creation theirs = files::CreateCopy(vrx::CopyPathFor(container_));
  ASSERT_EQ(theirs.status, files::CreateStatus::kCreated);
  ASSERT_TRUE(theirs.file->Write(result));
  ASSERT_TRUE(theirs.file->Sync());
  vrx::ChangeLock::ExtendToReplacement(*theirs.file);
  ASSERT_EQ(theirs.file->RenameOver(container_), files::RenameStatus::kRenamed);
  theirs.file.reset();
  other.reset();  // their lock goes with their process's files

  EXPECT_EQ(waiting.get(), Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), From(result, kSlot)));
}

// A user who may only read the container cannot take the change lock, nor keep a change away by
// any lock a reader can take through its descriptor (flock, as flock(1) takes it).
TEST_F(Workspace, OnlyAWriterHoldsTheLock) {
  if (const std::string why = testing_support::NoUnprivilegedUser(); !why.empty()) {
    GTEST_SKIP() << why
                 << "; windows.WindowsFiles.LockExcludesOtherLockersButNoReader tries a "
                    "read-only file";
  }
  WriteBytes(container_, MakeContainer(2, 0));
  fs::permissions(container_, fs::perms(0644));
  fs::permissions(dir_.Path(), fs::perms(0755));
  const std::optional<int> asReader = testing_support::RunUnprivileged([&] {
    std::optional<files::InputFile> read = files::InputFile::Open(container_);
    if (!read) return 1;
    return read->TryLock(container_) == files::LockStatus::kNotWritable &&
                   vrx::LockForChange(container_).failure ==
                       Failure{FailureKind::kReadOnlyContainer}
               ? 0
               : 2;
  });
  ASSERT_TRUE(asReader.has_value()) << "cannot run as an unprivileged user";
  EXPECT_EQ(*asReader, 0);

#ifndef _WIN32
  std::optional<files::InputFile> reader = files::InputFile::Open(container_);
  ASSERT_TRUE(reader.has_value());
  ASSERT_EQ(::flock(reader->Descriptor(), LOCK_EX | LOCK_NB), 0);
  const vrx::LockedContainer locked = vrx::LockForChange(container_, std::chrono::milliseconds(0));
  EXPECT_EQ(locked.failure, Failure{});
  ASSERT_TRUE(locked.lock.has_value());
  EXPECT_TRUE(locked.lock->Held());
  EXPECT_TRUE(reader->LockedElsewhere()) << "the writer's lock is seen by a reader";
#endif
}

}  // namespace
}  // namespace rewrite_test
