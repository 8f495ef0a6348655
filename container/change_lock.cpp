// One changer of a container at a time.
#include "container/change_lock.h"

#include <thread>

namespace vrx {
namespace {

// How often a waiting change looks again: short against the patience, long against a syscall.
constexpr std::chrono::milliseconds kRetryInterval{20};

}  // namespace

void ChangeLock::Cover(files::OutputFile& copy) {
  (void)copy.TryLock();
}

LockedContainer LockForChange(const std::filesystem::path& path,
                              std::chrono::milliseconds patience) {
  const std::optional<std::filesystem::path> real = files::ResolveLinks(path);
  if (!real) return {Failure{FailureKind::kOpenContainer}, std::nullopt};
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::optional<files::InputFile> container = files::InputFile::Open(*real);
    if (!container) return {Failure{FailureKind::kOpenContainer}, std::nullopt};
    switch (container->TryLock()) {
      case files::LockStatus::kLocked:
        // The holder before us may have renamed its result over the path: then this is the old
        // file, and the lock that counts is the new one's.
        if (container->IsAt(*real)) {
          return {Failure{}, ChangeLock(std::move(*container), *real)};
        }
        break;
      case files::LockStatus::kUnsupported:
        return {Failure{}, ChangeLock(std::move(*container), *real)};
      case files::LockStatus::kHeld:
        std::this_thread::sleep_for(kRetryInterval);
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return {Failure{FailureKind::kBusy}, std::nullopt};
    }
  }
}

}  // namespace vrx
