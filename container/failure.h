// What can go wrong in the core, as values (the actions layer says them in words).
#pragma once

#include <filesystem>

namespace vrx {

enum class FailureKind {
  kNone,
  kOpenContainer,      // the container cannot be opened (or is no regular file)
  kReadContainer,      // a read of the container failed, or it ended earlier than it should
  kOpenCopy,           // the ".new" copy cannot be created
  kWriteCopy,          // a write, flush or fsync of the copy failed
  kNoSpace,            // the file system has no room for the copy
  kRenameCopy,         // the complete copy could not replace the container
  kContainerFull,      // the result would hold more than kMaxDisks virtual disks
  kCancelled,          // the user cancelled a long rewrite
  kIncompleteSource,   // a move of a virtual disk that is not whole in the container
  kOpenExport,         // the export file cannot be created
  kWriteExport,        // a write, flush or close of the export file failed
  kReadImage,          // an image file could not be read to its end
  kBusy,               // another program is changing the container: nothing was done
  kContainerChanged,   // another program changed, moved or removed the container meanwhile
  kCopyChanged,        // another program removed or replaced the copy before the rename
  kCopyNameTaken,      // another user's file, or a folder, stands at the copy's name
  kFolderNotSynced,    // the change is in place, but its folder could not be made durable
  kTooManyDisks,       // the listing stopped after kMaxDisks disks: the file goes on
  kNoSpaceExport,      // the file system has no room for the export file
  kOpenJournal,        // the journal of a change in place cannot be created: nothing was changed
  kWriteJournal,       // a write or sync of the journal failed, or it could not be removed: undone
  kWriteInPlace,       // a write or sync of the container in place failed: the change was undone
  kUndoFailed,         // an interrupted change could not be undone: its journal stays for the next
  kForeignJournal,     // a file at a journal's name proves no change of these bytes: never applied
  kUntrustedJournal,   // a file at a journal's name is not the program's own: never applied
  kJournalWaits,       // a journal stands, but the file system keeps no locks: nothing changes
  kNoLock,             // the file system keeps no locks, so no change is written in place
  kReadOnlyContainer,  // this user may not write the container (or it is read-only): unchanged
  kUntrustedLink,      // a link of another user in a shared folder leads to the container
  kUntrustedExportLink,  // ... or to the export file: neither is followed
  kExportTorn,           // the virtual disk kept changing while it was exported: nothing written
  kListedChanged,  // the container is no longer the one listed, on which the change was decided
  kStageImages,    // the images of a batch could not be set aside in the temporary folder
  kImageChanged,   // an image file of a batch changed between its reading and the pass
};

struct Failure {
  FailureKind kind = FailureKind::kNone;
  int position = -1;  // the virtual disk concerned, where one is (kIncompleteSource)
  // The other file concerned: for the copy kinds the copy, beside the
  // container (its links resolved), under the container's name with ".new" appended, or a
  // shorter one where that is too long; for the journal kinds the journal; for kNoSpace and
  // kWriteInPlace of a change in place the container itself; for kStageImages the temporary
  // folder; for kImageChanged the image file; for the link kinds the link not followed.
  std::filesystem::path file{};

  explicit operator bool() const { return kind != FailureKind::kNone; }
  friend bool operator==(const Failure&, const Failure&) = default;
};

// Whether the change was made all the same: none failed, or only the folder's sync after the
// rename (the change is in place, though a power cut may undo it).
inline bool ChangeMade(const Failure& failure) {
  return !failure || failure.kind == FailureKind::kFolderNotSynced;
}

}  // namespace vrx
