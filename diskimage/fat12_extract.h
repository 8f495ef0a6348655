// Copying files of a FAT12 disk out to a folder: every name from the disk made safe as a file
// name, nothing written outside the chosen folder, and no file replaced unless that is asked.
#pragma once

#include <cstdint>
#include <filesystem>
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
// a name longer than 255 bytes is cut at a character.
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
};

// What happened to one file or folder, in English (UTF-8), without a capital or a full stop:
// "written", "is there already", "not written, the file is damaged".
std::string_view ExtractStatusText(ExtractStatus status);

struct ExtractItem {
  int node = -1;  // the node of the tree
  std::filesystem::path target;
  ExtractStatus status = ExtractStatus::kNotStarted;
  Problem damage = Problem::kNone;  // for kDamaged
};

struct ExtractReport {
  std::vector<ExtractItem> items;  // every file and folder, parents first
  bool Complete() const;           // every one written
};

struct ExtractOptions {
  bool replace = false;  // replace files that are there (never a folder, never through a link)
};

// Writes the nodes `chosen` of `tree` (a folder with all it holds, its folders kept) into
// `folder`, which must exist. Without options.replace nothing at all is written when any
// target is there already (those are kExists, the others kNotStarted). A damaged file is left
// out; the others are still written.
ExtractReport ExtractNodes(std::span<const std::uint8_t> area, const DiskTree& tree,
                           std::span<const int> chosen, const std::filesystem::path& folder,
                           const ExtractOptions& options);

// Writes `bytes` as the file `target`: a new file, or, with `replace`, one written beside it
// and renamed over what is there (a link is replaced, never written through; a folder never).
ExtractStatus WriteNewFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                           bool replace);

}  // namespace diskimage::fat12
