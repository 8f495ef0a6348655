// Running one step of a test as an unprivileged user: Windows has no such switch for a test.
#include "tests/support/unprivileged.h"

namespace testing_support {

// Permission faults on Windows are made otherwise (files held open, read-only attributes); a test
// that needs this skips there.
std::optional<int> RunUnprivileged(const std::function<int()>&) {
  return std::nullopt;
}

std::optional<int> RunAsUser(unsigned, const std::function<int()>&) {
  return std::nullopt;
}

std::string NoOtherUser() {
  return NoUnprivilegedUser();
}

std::string NoUnprivilegedUser() {
  return "Windows gives a test no other user to become (nor do POSIX permission bits stop "
         "anyone there): the Linux run makes the fault";
}

}  // namespace testing_support
