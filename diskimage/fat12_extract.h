// Copying files of a FAT12 disk out to a folder: every name from the disk made safe as a file
// name, nothing written outside the chosen folder, and no file replaced unless that is asked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/fat12_disk.h"

namespace diskimage::fat12 {

// `name` (UTF-8, from a disk) as one file name that means the same file on every system and
// reaches no other folder: control characters and / \ : * ? " < > | become "_", and so do
// trailing dots and blanks (so "." and ".." become "_" and "__"); a device name of DOS and
// Windows (CON, NUL, COM1, LPT1...; "con.txt" too) gets a "_" in front; an empty name is "_";
// a name longer than this system's file systems hold (text::kLongestNativeName) is cut at a
// character, its extension kept.
std::string SafeFileName(std::string_view name);

// The path of UTF-8 text, the same characters on every system.
std::filesystem::path PathFromUtf8(std::string_view utf8);

enum class ExtractStatus {
  kWritten,       // the file was written whole (a folder: made, or there already)
  kExists,        // something is there already and replacing was not asked for
  kNotStarted,    // nothing was written, because some other target is there already
  kDamaged,       // the file's clusters are damaged: it is not written
  kCannotCreate,  // the file, or a folder on its way, could not be made
  kCannotWrite,   // a write failed: the partial file was removed
  kOwnFile,       // the name is the container's, or a file of its own beside it: never written
  kDevice,        // a device (or a named pipe) stands at the name: never written or replaced
  kReadOnly,      // a read-only file stands there, which the system does not let a file replace
  kPartial,       // the file's clusters are damaged: written as far as they can be read
};

struct ExtractItem {
  int node = -1;  // the node of the tree
  // Where it went: the chosen folder as the caller gave it, then the names made for it.
  std::filesystem::path target;
  ExtractStatus status = ExtractStatus::kNotStarted;
  Problem damage = Problem::kNone;  // for kDamaged
  // Its name is not the disk's: made safe, cut to fit, or numbered ("name (2).txt") because the
  // folder already held that name for another file of the disk.
  bool renamed = false;
};

struct ExtractReport {
  std::vector<ExtractItem> items;  // every file and folder, parents first
  bool Complete() const;           // every one written
};

struct ExtractOptions {
  // Replace files that were there before (never a folder or a device, never through a link,
  // never a file this extraction wrote).
  bool replace = false;
  // Names never written or replaced, however the folder spells them: the container the disk
  // came from and its own files (vrx::OwnFilesOf).
  std::vector<std::filesystem::path> keepOut = {};
  // Write a damaged file as far as its clusters can be read (kPartial) rather than leave it out.
  bool partial = false;
  // Files left as they are where something stands at their names already (kExists): those the
  // user chose to skip when asked about each.
  std::vector<int> skip = {};
};

// The moment a disk's date and time (local time, as DOS keeps it) stand for, in seconds since
// 1970-01-01 UTC; nothing for a date no calendar has (a month 0, a 30 February).
std::optional<std::int64_t> LocalSeconds(const DosTime& time);

// Writes the nodes `chosen` of `tree` (a folder with all it holds, its folders kept) into
// `folder`, which must exist. Each file is created anew where nothing stands, as the folder
// matches names; where the folder holds the name already for another file of this extraction
// (names that differ in case where the folder ignores it, a short name's alias), the next free
// "name (2).ext" is taken. Without options.replace nothing at all is written when any target
// is there already (those are kExists, the others kNotStarted). A damaged file is left out, or
// with options.partial written as far as it reads; the others are still written. Each file
// written takes the date and time the disk gives it.
ExtractReport ExtractNodes(std::span<const std::uint8_t> area, const DiskTree& tree,
                           std::span<const int> chosen, const std::filesystem::path& folder,
                           const ExtractOptions& options);

// Writes `bytes` as the file `target`, a name the user gave: a new file; a device (NUL, a
// floppy drive) written where it stands; or, with options.replace, a file written beside what is
// there under a fresh name of its own and renamed over it (a link is replaced, never written
// through; a folder never). Never one of options.keepOut.
ExtractStatus WriteFileAs(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                          const ExtractOptions& options);

}  // namespace diskimage::fat12
