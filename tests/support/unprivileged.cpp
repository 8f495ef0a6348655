// Running one step of a test as an unprivileged user in a forked child.
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {
namespace {

// The child's own exit code for "could not become unprivileged", beyond the steps' results.
constexpr int kCannotDrop = 255;

bool DropPrivileges(unsigned user) {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0 &&
         ::geteuid() == user;
}

}  // namespace

std::optional<int> RunUnprivileged(const std::function<int()>& step) {
  return RunAsUser(kUnprivilegedId, step);
}

std::optional<int> RunAsUser(unsigned user, const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // _exit: the child must not run the test framework's or the parent's exit handlers.
    if (!DropPrivileges(user)) ::_exit(kCannotDrop);
    ::_exit(step() & 0xFF);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kCannotDrop) return std::nullopt;
  return WEXITSTATUS(status);
}

std::string NoUnprivilegedUser() {
  return {};
}

std::string NoOtherUser() {
  return ::geteuid() == 0 ? std::string() : "needs root to act as another user";
}

}  // namespace testing_support
