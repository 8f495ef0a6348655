// A mount that goes with the object, for tests that need a real small or read-only file system.
// Mounting needs root; such tests skip where it is refused.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

class ScopedMount {
 public:
  ScopedMount(const char* source, const std::filesystem::path& target, const char* type,
              unsigned long flags, const char* options)
      : target_(target),
        error_(::mount(source, target.c_str(), type, flags, options) == 0 ? 0 : errno) {}
  ~ScopedMount() {
    if (error_ == 0) ::umount2(target_.c_str(), MNT_DETACH);
  }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  bool Mounted() const { return error_ == 0; }
  std::string Why() const { return std::strerror(error_); }

 private:
  std::filesystem::path target_;
  int error_;
};

}  // namespace testing_support
