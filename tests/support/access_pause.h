// Holding another process at a chosen moment of its work with a file, for as long as a test
// wants: at a read of a file, or an open of a file or folder, that a condition picks. Built on
// the kernel's fanotify permission events, which need CAP_SYS_ADMIN: Ready() says whether they
// are there, and tests skip without them.
//
// While the path is watched, every process's accesses to it wait for this object's answer, the
// test's own included: a test must not read or open the watched path itself until HoldWhen has
// returned (the watch ends there), or it waits for itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace testing_support {

class AccessPause {
 public:
  enum class Event {
    kRead,  // reads of a file (a copy_file_range from it included)
    kOpen,  // opens of a file or of a folder itself
  };

  AccessPause(const std::filesystem::path& path, Event event);
  ~AccessPause();  // lets the held access go, and every other
  AccessPause(const AccessPause&) = delete;
  AccessPause& operator=(const AccessPause&) = delete;

  bool Ready() const { return error_.empty(); }
  const std::string& Why() const { return error_; }

  // Lets the accesses of the path go, one by one, until one for which `when(pid)` is true:
  // that one is held, and the watch ends (later accesses no longer wait). Returns the pid of
  // the process held, or nothing when no such access came within `timeout`. `when` must not
  // read or open the watched path.
  std::optional<pid_t> HoldWhen(const std::function<bool(pid_t)>& when,
                                std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The held access's file, open in this process (a folder's, for kOpen of a folder): to act
  // on it without opening the path. -1 when nothing is held.
  int HeldFile() const { return held_; }

  // Lets the held access go.
  void Release();

 private:
  void Answer(int fd);
  void EndWatch();
  int fanotify_ = -1;
  int held_ = -1;
  std::string error_;
};

}  // namespace testing_support
