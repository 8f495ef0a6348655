// A file held open by "another program" in the Windows tests: a handle of its own, sharing only
// what the test says.
#pragma once

#include "tests/support/windows_api.h"

#include <filesystem>

namespace windows_test {

class HeldOpen {
 public:
  HeldOpen(const std::filesystem::path& path, DWORD access, DWORD share)
      : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() {
    if (Held()) CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace windows_test
