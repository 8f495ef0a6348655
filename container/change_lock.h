// One changer of a container at a time: the lock that every change holds from before it reads
// the container until its result is in place and durable. Readers (a listing, an export) take
// no lock and never wait.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "container/failure.h"
#include "platform/files/files.h"

namespace vrx {

// How long a change waits for another changer to finish before it is refused (kBusy).
inline constexpr std::chrono::milliseconds kChangeLockPatience{1000};

struct LockedContainer;

// The lock of one change, held on the container file itself for as long as the object lives
// (and dropped by the system when the process ends, however it ends). Whatever changes a
// container holds it: a copy renamed over it, and so a writer in place or the recovery of its
// journal, which open the locked file once more for writing (the lock is advisory: it stops
// other lockers, not this process's own writes).
class ChangeLock {
 public:
  ChangeLock(ChangeLock&&) = default;
  ChangeLock& operator=(ChangeLock&&) = default;

  // The locked container, open for reading; its path still named it when it was locked.
  files::InputFile& Container() { return container_; }
  // The container's path, symbolic links resolved: the file a change must replace.
  const std::filesystem::path& Path() const { return path_; }

  // Extends the lock to the file about to be renamed over the container, for as long as that
  // file stays open, so that from the rename on, a changer that opens the new container waits
  // too. Best effort: where the copy cannot be locked the change goes on (the rename still
  // replaces the container with a whole copy).
  static void Cover(files::OutputFile& copy);

 private:
  friend LockedContainer LockForChange(const std::filesystem::path&, std::chrono::milliseconds);
  ChangeLock(files::InputFile container, std::filesystem::path path)
      : container_(std::move(container)), path_(std::move(path)) {}
  files::InputFile container_;
  std::filesystem::path path_;
};

struct LockedContainer {
  Failure failure;  // kOpenContainer or kBusy when there is no lock
  std::optional<ChangeLock> lock;
};

// Locks the container at `path` for a change. A symbolic link is resolved first (the change
// replaces the file it names, beside which its copy goes). Another changer is waited for
// while it holds the lock, up to `patience`; then the change is refused (kBusy). Since a
// change ends by renaming a new file over the container, a lock won on a file that the path no
// longer names is let go, and the file now there is locked instead; so is one won while the
// copy beside it is locked (Cover: a change about to rename it, where the system cannot keep
// the container's lock through the rename). Where the file system
// keeps no locks the container is handed over unlocked: the other checks of a change still
// hold (it is never replaced by anything but a whole copy of what it was).
LockedContainer LockForChange(const std::filesystem::path& path,
                              std::chrono::milliseconds patience = kChangeLockPatience);

}  // namespace vrx
