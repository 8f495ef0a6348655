// One changer at a time, on every system: a change waits a moment for another changer, then is
// refused; and it waits for one that finishes by renaming its copy over the container, then
// works on that result (where the rename cannot keep the lock, as on FAT32 under Windows, the
// lock on the copy keeps the waiting change off the old file meanwhile).
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "container/change_lock.h"
#include "container/copy_file.h"
#include "container/rewrite.h"
#include "platform/files/files.h"
#include "tests/rewrite/rewrite_fixture.h"

namespace rewrite_test {
namespace {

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
  vrx::ChangeLock::Cover(*theirs.file);
  ASSERT_EQ(theirs.file->RenameOver(container_), files::RenameStatus::kRenamed);
  theirs.file.reset();
  other.reset();  // their lock goes with their process's files

  EXPECT_EQ(waiting.get(), Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(container_), From(result, kSlot)));
}

}  // namespace
}  // namespace rewrite_test
