// The lock of one changer at a time, held by another process: a change of vrx waits a moment
// for it, then is refused and says so, and a reader does not wait at all. On Windows this is
// the lock of LockFileEx between two programs.
#include <chrono>
#include <filesystem>
#include <string>

#include "container/change_lock.h"
#include "tests/cli/cli_fixture.h"

namespace cli_test {
namespace {

using Clock = std::chrono::steady_clock;

TEST_F(VrxTest, ChangeWaitsForTheLockOfAnotherProgramThenIsRefused) {
  vrx::LockedContainer other = vrx::LockForChange(container_);
  ASSERT_TRUE(other.lock.has_value());

  const auto start = Clock::now();
  const Outcome refused = Run({"delete", "@", "1"});
  EXPECT_GE(Clock::now() - start, vrx::kChangeLockPatience);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vrx: Chyba ukládání VRX: " + container_.string() +
                             ": the container is being changed by another program. Nothing was "
                             "changed: try again when it has finished. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(copy_)));

  const Outcome listed = Run({"list", "@"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4);

  other.lock.reset();  // the other program is done: the change goes through
  const Outcome done = Run({"delete", "@", "1"});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("ACD")));
}

}  // namespace
}  // namespace cli_test
