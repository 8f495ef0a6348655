// Running one step of a test as an unprivileged user, so that permission bits stop it even
// where the tests run as root (which they do in CI).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace testing_support {

// The user and group ("nobody") the step runs as when this process runs as root. The step
// reaches only files and folders whose permissions let others in.
inline constexpr unsigned kUnprivilegedId = 65534;

// Runs `step` in a forked child process, which first drops to kUnprivilegedId when this process
// is root, and returns the step's result, which must be 0 to 254. Returns nothing when the child
// could not be started, could not drop its privileges, or did not exit by itself, and always on
// Windows, which has no such switch (a test that needs it skips there). Assertions inside the
// step do not reach the test: return what the test is to check.
std::optional<int> RunUnprivileged(const std::function<int()>& step);

// The same as the user and group `user` (any number: no account is needed), when this process
// is root; as this user otherwise.
std::optional<int> RunAsUser(unsigned user, const std::function<int()>& step);

// Why no step can run as an unprivileged user here (Windows), or empty: a test that needs one
// skips with it.
std::string NoUnprivilegedUser();

// Why this process cannot act as another user here (not root; Windows), or empty.
std::string NoOtherUser();

}  // namespace testing_support
