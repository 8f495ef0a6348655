// One changer of a container at a time.
#include "container/change_lock.h"

#include <thread>

#include "container/copy_file.h"

namespace vrx {
namespace {

// How often a waiting change looks again: short against the patience, long against a syscall.
constexpr std::chrono::milliseconds kRetryInterval{20};

// Whether another change holds the lock on the copy beside the container at `path`, as it does
// from just before its rename until it is done.
bool CopyBesideIsLocked(const std::filesystem::path& path) {
  for (const std::filesystem::path& copy : {CopyPathFor(path), ShortCopyPathFor(path)}) {
    std::optional<files::InputFile> file = files::InputFile::Open(copy);
    // Another name of the container itself is no copy (its lock is the container's).
    if (file && !file->IsAt(path) && file->LockedElsewhere()) return true;
  }
  return false;
}

// Where the path leads, or why a change may not go there.
Failure Resolve(const std::filesystem::path& path, std::filesystem::path& real) {
  files::Resolution resolution = files::FollowLinks(path);
  switch (resolution.status) {
    case files::LinkStatus::kResolved:
      real = std::move(resolution.path);
      return {};
    case files::LinkStatus::kNotFollowed:
      return Failure{FailureKind::kUntrustedLink, -1, resolution.path};
    case files::LinkStatus::kNowhere:
      break;
  }
  return Failure{FailureKind::kOpenContainer};
}

}  // namespace

void ChangeLock::ExtendToReplacement(files::OutputFile& replacement) {
  (void)replacement.TryLock();
}

LockedContainer LockForChange(const std::filesystem::path& path,
                              std::chrono::milliseconds patience) {
  std::filesystem::path real;
  if (Failure refused = Resolve(path, real)) return {refused, std::nullopt};
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::optional<files::InputFile> container = files::InputFile::Open(real);
    if (!container) return {Failure{FailureKind::kOpenContainer}, std::nullopt};
    switch (container->TryLock(real)) {
      case files::LockStatus::kLocked:
        // The holder before us may have renamed its result over the path: then this is the old
        // file, and the lock that counts is the new one's.
        if (!container->IsAt(real)) {
          // That holder has finished: the new file is tried at once, however long we waited, so
          // that a change is never refused as busy when nobody holds the lock any more.
          continue;
        }
        if (!CopyBesideIsLocked(real)) {
          return {Failure{}, ChangeLock(std::move(*container), real, true)};
        }
        // Or it is about to, where the system keeps no lock through a rename (FAT32 and exFAT on
        // Windows): its copy beside the container is locked until it is done.
        container.reset();
        std::this_thread::sleep_for(kRetryInterval);
        break;
      case files::LockStatus::kUnsupported:
        return {Failure{}, ChangeLock(std::move(*container), real, false)};
      case files::LockStatus::kNotWritable:
        return {Failure{FailureKind::kReadOnlyContainer}, std::nullopt};
      case files::LockStatus::kHeld:
        // The holder has just renamed its result over the path: that file is tried at once.
        if (!container->IsAt(real)) continue;
        // Closed while waiting: where an open file cannot be renamed over (FAT32 and exFAT on
        // Windows), the holder's rename would fail while we keep it open.
        container.reset();
        std::this_thread::sleep_for(kRetryInterval);
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return {Failure{FailureKind::kBusy}, std::nullopt};
    }
  }
}

Failure MayChange(const std::filesystem::path& path) {
  std::filesystem::path real;
  if (Failure refused = Resolve(path, real)) return refused;
  if (files::KindOf(real) != files::PathKind::kFile) return Failure{FailureKind::kOpenContainer};
  return files::MayWrite(real) ? Failure{} : Failure{FailureKind::kReadOnlyContainer};
}

}  // namespace vrx
