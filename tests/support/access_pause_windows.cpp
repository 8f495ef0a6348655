// Holding another process at an access of a file, on Windows: there is no fanotify, and the
// tests that need it skip there (the Linux run holds the process).
#include "tests/support/access_pause.h"

namespace testing_support {

AccessPause::AccessPause(const std::filesystem::path&, Event)
    : error_("Windows has no fanotify to hold another process at an access of a file") {}

AccessPause::~AccessPause() = default;

std::optional<pid_t> AccessPause::HoldWhen(const std::function<bool(pid_t)>&,
                                           std::chrono::milliseconds) {
  return std::nullopt;
}

void AccessPause::Release() {}

}  // namespace testing_support
