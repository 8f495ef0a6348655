// Changing a container, by one changer at a time, in one of two ways: a complete new copy in
// one pass, made durable, then renamed over it; or, where nothing of the container moves, in
// place under a rollback journal.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "container/failure.h"
#include "container/layout.h"
#include "platform/files/files.h"

namespace vrx {

enum RewriteMode { rmInsertBlank = 0, rmReplace = 1, rmDelete = 2, rmInsert = 3 };

class StagedImages;
struct Recovery;

// Called between blocks with the bytes of the change that have reached the device so far and
// all it writes (the copy's length; in place, the bytes written into the container); the call
// with `done` equal to `total` comes once they are durable, just before the copy replaces the
// container (in place: before the journal goes). Returning false cancels the change (the
// container stays as it was: the copy is removed, or the journal undone).
using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// How a change is written.
enum class WriteWay {
  // In place on FAT-family file systems (an SD card: no journal of their own, so a rename over
  // a file is not atomic across a power cut, and a copy rewrites the tables of every cluster),
  // by the copy elsewhere.
  kByFileSystem,
  kInPlace,  // in place wherever the change allows it (FitsInPlace), by the copy otherwise
  kCopy,     // always by the copy
};

// The first bytes of a virtual disk as a listing showed them, for a change decided on them.
struct ListedProbe {
  int position = 0;
  std::array<std::uint8_t, kProbeSize> bytes{};  // zero behind the end of the file
  friend bool operator==(const ListedProbe&, const ListedProbe&) = default;
};

struct ChangeOptions {
  WriteWay way = WriteWay::kByFileSystem;
  // The container as it was listed when the change was decided on: the change is refused
  // (kListedChanged) when the container is no longer that one.
  std::optional<files::FileStamp> listed;
  // The disks the change overwrites or removes as they were listed: refused (kListedChanged)
  // when one no longer begins with those bytes, read again under the lock (where a file system
  // keeps coarse times, as FAT does, the stamp alone can miss another program's change).
  std::vector<ListedProbe> listedProbes;
  // Told when the change found the journal of an interrupted change and dealt with it first.
  std::function<void(const Recovery&)> recovered;
  // The file system's family, as kByFileSystem asks it (files::FileSystemOf, unless a test says
  // otherwise).
  std::function<files::FileSystemFamily(const std::filesystem::path&)> fileSystemOf;
};

// Rewrites the container with the slot image of `buffer` inserted at `position` (rmInsert),
// written over the virtual disk there (rmReplace), that virtual disk left out (rmDelete), or
// `count` blank virtual disks inserted (rmInsertBlank, which first blanks `buffer`). A position
// at or beyond the end appends, after completing a partial last disk with kPadByte. Apart
// from that blanking the buffer is not written. A negative `position` or `count` counts as 0.
//
// One changer at a time: the change holds the container's ChangeLock from before it reads the
// container until the result is renamed over it and the folder is synced; another changer is
// waited for a moment, then the change is refused (kBusy). A container that is a symbolic link
// is resolved first: the file it names is changed, and the copy goes beside that file
// (CopyPathFor, or ShortCopyPathFor where that name is too long). The copy is always a fresh
// file: what stands at its name is removed when it is ours (kCopyNameTaken when not), never
// followed. It takes the container's permissions, and its owner and group where the process
// may. A container that another program changes meanwhile is left as that program left it
// (kContainerChanged), checked once more after the copy is durable, right before the rename.
//
// In place (see ChangeOptions::way), the change first writes the old bytes of what it is about
// to overwrite or cut off into the journal beside the container (journal.h), makes it durable,
// then writes the container and makes it durable, then removes the journal; a failure or a
// cancel puts the old bytes back. Only what grows needs free space. Where no journal name is
// free (others' files stand at every one), the change goes by the copy. Where the file system
// keeps no locks nothing is written in place (kNoLock).
//
// A container this user may not write is never changed (kReadOnlyContainer), nor one reached
// through another user's link in a shared folder (kUntrustedLink). Before anything else, under
// the lock, the journal of an interrupted change is dealt with (RecoverLocked, told to
// options.recovered): undone, or removed when it is damaged; what is not ours at a journal's
// name is left alone. The change is refused when a journal of ours could not be undone
// (kUndoFailed) or waits for a lock (kJournalWaits), and when the container is no longer
// options.listed or its listed disks no longer begin as listed (kListedChanged). A copy that a
// change cut off left beside the container is removed.
//
// On any failure the container is left byte for byte as it was and a partial copy is removed;
// only a complete copy whose rename failed stays beside it. Refused before anything is
// written: a result longer than kMaxContainerSize (kContainerFull), or one that does not fit
// the free space (kNoSpace). kFolderNotSynced: the change is in place, but a power cut may
// still undo it.
Failure RewriteContainer(const std::filesystem::path& path, BufferSpan buffer, RewriteMode mode,
                         int position, int count, const ProgressFn& progress = {},
                         const ChangeOptions& options = {});

// Moves the virtual disk at `source` to `target` in one pass, always by the copy: the result is
// that of deleting it and then inserting it at `target` of the shortened container (at or
// beyond its end: appended). A source that is not a whole virtual disk of the container is
// refused (kIncompleteSource). Same guarantees as RewriteContainer.
Failure MoveDisk(const std::filesystem::path& path, int source, int target,
                 const ProgressFn& progress = {}, const ChangeOptions& options = {});

// Writes the staged images of a batch in one pass: the result is that of writing each in turn,
// with `mode` (rmInsert or rmReplace), at its position of the container as the images before
// it left it. Refused whole when the result would hold more than kMaxDisks virtual disks
// (kContainerFull); refused, and nothing written, when an image file read again is no longer
// the one read first (kImageChanged). Same guarantees as RewriteContainer: the batch lands whole
// or not at all.
Failure ImportImages(const std::filesystem::path& path, StagedImages& images, RewriteMode mode,
                     const ProgressFn& progress = {}, const ChangeOptions& options = {});

}  // namespace vrx
