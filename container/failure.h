// What can go wrong in the core, as values, and the one text each front end shows for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
  kChangeUndone,       // not a failure: the last change, cut off, has been undone from its journal
  kForeignJournal,     // a file at a journal's name proves no change of these bytes: never applied
  kUntrustedJournal,   // a file at a journal's name is not the program's own: never applied
  kJournalWaits,       // a journal stands, but the file system keeps no locks: nothing changes
  kNoLock,             // the file system keeps no locks, so no change is written in place
  kReadOnlyContainer,  // this user may not write the container (or it is read-only): unchanged
  kUntrustedLink,      // a link of another user in a shared folder leads to the container
  kUntrustedExportLink,  // ... or to the export file: neither is followed
  kExportTorn,           // the virtual disk kept changing while it was exported: nothing written
  kLeftoverCopy,   // not a failure: a copy left by a change cut off stands beside the container
  kListedChanged,  // the container is no longer the one listed, on which the change was decided
  kStageImages,    // the images of a batch could not be set aside in the temporary folder
  kImageChanged,   // an image file of a batch changed between its reading and the pass
};

struct Failure {
  FailureKind kind = FailureKind::kNone;
  int position = -1;  // the virtual disk concerned, where one is (kIncompleteSource)
  // The other file concerned: for the copy kinds (kLeftoverCopy too) the copy, beside the
  // container (its links resolved), under the container's name with ".new" appended, or a
  // shorter one where that is too long; for the journal kinds the journal; for kNoSpace and
  // kWriteInPlace of a change in place the container itself; for kStageImages the temporary
  // folder; for kImageChanged the image file; for the link kinds the link not followed.
  std::filesystem::path copy{};

  explicit operator bool() const { return kind != FailureKind::kNone; }
  friend bool operator==(const Failure&, const Failure&) = default;
};

// Whether the change was made all the same: none failed, or only the folder's sync after the
// rename (the change is in place, though a power cut may undo it).
inline bool ChangeMade(const Failure& failure) {
  return !failure || failure.kind == FailureKind::kFolderNotSynced;
}

// A message box's contents, in Windows-1250.
struct MessageText {
  std::string caption;
  std::string text;
  friend bool operator==(const MessageText&, const MessageText&) = default;
};

// The message for `failure`. `path` (Windows-1250) names the file the failure is about: the
// container for the container, copy and journal kinds, the export file or the image file for
// theirs. `copy` is failure.copy as the front end writes a path in Windows-1250; when it is
// empty, the copy is named `path` + ".new", the journal `path` + ".journal". kNone and
// kCancelled have no message (empty texts).
MessageText FailureMessage(const Failure& failure, std::string_view path,
                           std::string_view copy = {});

// The position prompt's refusal of a number outside 0 to kLastPosition.
MessageText PositionRangeMessage();

// The question asked before a recognised virtual disk is lost: one disk at `position`, or the
// disks a batch of `count` files overwrites from `position` on.
MessageText DataLossQuestion(int position);
MessageText BatchDataLossQuestion(int count, int position);

// After an import: one message naming each image file that could not be read, and each file
// a stopped batch did not import (paths in Windows-1250). Empty texts when both lists are empty.
MessageText ImportReportMessage(const std::vector<std::string>& unread,
                                const std::vector<std::string>& notImported);

// An image file longer than a disk area, taken only in part: `leftOut` bytes behind its first
// kDataSize were not imported (more than `leftOut` when `moreThan`).
MessageText LeftOutMessage(std::string_view path, std::uint64_t leftOut, bool moreThan);

// Everything an import has to tell after its files (paths in Windows-1250).
struct ImportReport {
  std::vector<std::string> unread;       // could not be read, skipped
  std::vector<std::string> notImported;  // left when the batch stopped
  bool cancelled = false;                // it was the user who stopped it, not a failure
  std::vector<std::string> leftOut;      // LeftOutMessage texts of images taken only in part
  // Dropped names the front end could not use; it lists them itself, under
  // UnusableNamesHeading(), in front of this report's text.
  std::size_t unusableNames = 0;

  // Whether anything failed (the report is then an error, else a note).
  bool HasErrors() const {
    return unusableNames != 0 || !unread.empty() || (!notImported.empty() && !cancelled);
  }
};

// The report as one message: empty texts when there is nothing to tell, an empty text under
// the caption when only unusable names are (the front end's own section).
MessageText ImportReportMessage(const ImportReport& report);

// The heading of the names a front end could not use (characters Windows-1250 lacks).
std::string UnusableNamesHeading();

}  // namespace vrx
