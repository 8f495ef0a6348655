// Holding another process at a chosen access of a file, through fanotify permission events.
#include "tests/support/access_pause.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace testing_support {

// Makes the kernel suspend matching accesses of one path until this process answers them. HoldWhen
// allows the accesses its predicate rejects and keeps the descriptor of the first accepted one in
// held_, which leaves that process blocked until Release. If the setup fails, fanotify_ is
// negative, error_ tells why and HoldWhen returns nothing.
AccessPause::AccessPause(const std::filesystem::path& path, Event event) {
  fanotify_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK,
                              O_RDONLY | O_LARGEFILE | O_CLOEXEC);
  if (fanotify_ < 0) {
    error_ = std::string("no fanotify permission events here: ") + std::strerror(errno);
    return;
  }
  // FAN_ONDIR is needed for opens of a directory to raise events too.
  const std::uint64_t mask = event == Event::kRead ? FAN_ACCESS_PERM : FAN_OPEN_PERM | FAN_ONDIR;
  if (::fanotify_mark(fanotify_, FAN_MARK_ADD, mask, AT_FDCWD, path.c_str()) != 0) {
    // The message is built before the close, which could change errno.
    error_ = std::string("cannot watch ") + path.string() + ": " + std::strerror(errno);
    ::close(fanotify_);
    fanotify_ = -1;
  }
}

AccessPause::~AccessPause() {
  // Release comes first because its answer is written to the group closed next.
  Release();
  if (fanotify_ >= 0) ::close(fanotify_);  // answers whatever still waits
}

void AccessPause::Answer(int fd) {
  // The kernel matches the answer to the waiting access by this descriptor number, so the
  // descriptor is closed only after the write.
  const fanotify_response response{fd, FAN_ALLOW};
  // Should the answer not go through, closing the group below lets the access on anyway.
  if (::write(fanotify_, &response, sizeof response) < 0) {
  }
  ::close(fd);
}

void AccessPause::EndWatch() {
  ::fanotify_mark(fanotify_, FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
  // Accesses made before the marks went still wait in the queue.
  alignas(fanotify_event_metadata) std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t n = ::read(fanotify_, buffer.data(), buffer.size());
    // The group is non-blocking, so an empty queue ends the loop here instead of hanging.
    if (n <= 0) return;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer.data());
    for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      if (event->fd >= 0) Answer(event->fd);
    }
  }
}

std::optional<pid_t> AccessPause::HoldWhen(const std::function<bool(pid_t)>& when,
                                           std::chrono::milliseconds timeout) {
  // One access is held at a time. EndWatch also removes the mark, so an object serves a single
  // HoldWhen; a later one would run into its timeout.
  if (fanotify_ < 0 || held_ >= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  alignas(fanotify_event_metadata) std::array<char, 8192> buffer;
  std::optional<pid_t> pid;
  while (!pid) {
    // Recomputed each round, so a stream of rejected accesses cannot stretch the timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fanotify_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fanotify_, buffer.data(), buffer.size());
    if (n <= 0) continue;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer.data());
    for (ssize_t rest = n; FAN_EVENT_OK(event, rest); event = FAN_EVENT_NEXT(event, rest)) {
      if (event->fd < 0) continue;
      // One read can return several events. Once one is held, the rest are allowed without asking
      // the predicate, or their processes would stay blocked.
      if (!pid && when(event->pid)) {
        held_ = event->fd;
        pid = event->pid;
      } else {
        Answer(event->fd);
      }
    }
  }
  // Needed after a timeout as well, so that later accesses are not suspended with nobody
  // answering. The held access has already left the queue and stays pending.
  EndWatch();
  return pid;
}

void AccessPause::Release() {
  if (held_ < 0) return;
  Answer(held_);
  held_ = -1;
}

}  // namespace testing_support
