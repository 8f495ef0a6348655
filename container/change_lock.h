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
// other lockers, not this process's own writes). Only a user who may write the container can
// hold it (files::InputFile::TryLock): a reader cannot keep changes away.
class ChangeLock {
 public:
  ChangeLock(ChangeLock&&) = default;
  ChangeLock& operator=(ChangeLock&&) = default;

  // The locked container, open for reading; its path still named it when it was locked.
  files::InputFile& Container() { return container_; }
  // The container's path, symbolic links resolved: the file a change must replace.
  const std::filesystem::path& Path() const { return path_; }
  // Whether the lock is held: not where the file system keeps no locks. Then no change is
  // written in place and no journal undone, since a change under way in another program could
  // not be told from one cut off.
  bool Held() const { return held_; }

  // Extends the lock to the file about to be renamed over the container, for as long as that
  // file stays open, so that from the rename on, a changer that opens the new container waits
  // too. Best effort: where the copy cannot be locked the change goes on (the rename still
  // replaces the container with a whole copy).
  static void ExtendToReplacement(files::OutputFile& replacement);

 private:
  friend LockedContainer LockForChange(const std::filesystem::path&, std::chrono::milliseconds);
  ChangeLock(files::InputFile container, std::filesystem::path path, bool held)
      : container_(std::move(container)), path_(std::move(path)), held_(held) {}
  files::InputFile container_;
  std::filesystem::path path_;
  bool held_ = true;
};

struct LockedContainer {
  // kOpenContainer, kBusy, kReadOnlyContainer (this user may not write it) or kUntrustedLink
  // (naming the link) when there is no lock
  Failure failure;
  std::optional<ChangeLock> lock;
};

// Locks the container at `path` for a change. A symbolic link is resolved first (the change
// replaces the file it names, beside which its copy goes), by the rule of shared folders
// (files::FollowLinks): another user's link in a sticky folder is not followed. Another changer
// is waited for while it holds the lock, up to `patience`; then the change is refused (kBusy).
// Since a change ends by renaming a new file over the container, a lock won on a file that the
// path no longer names is let go, and the file now there is locked instead; so is one won while
// the copy beside it is locked (ExtendToReplacement: a change about to rename it, where the system
// cannot keep the container's lock through the rename). Where the file system keeps no locks the
// container is handed over unlocked (ChangeLock::Held is false).
LockedContainer LockForChange(const std::filesystem::path& path,
                              std::chrono::milliseconds patience = kChangeLockPatience);

// Whether this user may change the container at `path`, asked before any question: kOpenContainer
// (it cannot be opened), kUntrustedLink, kReadOnlyContainer, or none.
Failure MayChange(const std::filesystem::path& path);

}  // namespace vrx
