// Every word the program says to the user about its containers, its changes and its imports:
// the window's Czech texts (Windows-1250) and vrx's own, each written once for both front ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "container/failure.h"
#include "diskimage/image_reader.h"

namespace actions {

// A message box's contents, in Windows-1250.
struct MessageText {
  std::string caption;
  std::string text;
  friend bool operator==(const MessageText&, const MessageText&) = default;
};

// The message for `failure`. `path` (Windows-1250) names the file the failure is about: the
// container for the container, copy and journal kinds, the export file or the image file for
// theirs. `copy` is failure.file as the front end writes a path in Windows-1250; when it is
// empty, the copy is named `path` + ".new", the journal `path` + ".journal". kNone and
// kCancelled have no message (empty texts).
MessageText FailureMessage(const vrx::Failure& failure, std::string_view path,
                           std::string_view copy = {});

// What the program tells of a change or an open that is no failure: nothing was lost.
enum class NoteKind {
  kChangeUndone,  // the last change, cut off, has been undone from its journal
  kLeftoverCopy,  // a copy left by a change cut off stands beside the container
};
struct Note {
  NoteKind kind = NoteKind::kChangeUndone;
  std::filesystem::path copy{};  // kLeftoverCopy: the copy, beside the container
  friend bool operator==(const Note&, const Note&) = default;
};

// The message for `note` about the container `path` (Windows-1250); `copy` is note.copy as the
// front end writes a path, the container's name + ".new" when empty.
MessageText NoteMessage(const Note& note, std::string_view path, std::string_view copy = {});

// The position prompt's refusal of a number outside 0 to kLastPosition.
MessageText PositionRangeMessage();

// The question asked before a recognised virtual disk is lost: one disk at `position`, or the
// disks a batch of `count` files overwrites from `position` on.
MessageText DataLossQuestion(int position);
MessageText BatchDataLossQuestion(int count, int position);

// An image file longer than a disk area, taken only in part: `leftOut` bytes behind its first
// kDataSize were not imported (more than `leftOut` when `moreThan`).
MessageText LeftOutMessage(std::string_view path, std::uint64_t leftOut, bool moreThan);

// The note on `image`, read from `path` (Windows-1250), when it was taken only in part: its
// LeftOutMessage; empty texts otherwise.
MessageText LeftOutNote(const diskimage::LoadedImage& image, std::string_view path);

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

}  // namespace actions
