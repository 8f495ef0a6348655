// Writing FAT12 disks, as both front ends ask for it: a new PC floppy over a position, and the
// changes a writer made to one disk's files written back over that disk alone; and the words
// for what keeps a change from being made (English, UTF-8, as both front ends say them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "actions/change.h"
#include "diskimage/fat12_format.h"
#include "diskimage/fat12_write.h"

namespace actions {

// Writes a new 720 KB FAT12 floppy labelled `label` (UTF-8), with a volume ID from the time,
// over the position as an import with rmReplace would write its image (past the end: appended),
// through `buffer`'s slot image. Ask AsksBeforeLoss first, and decide it on the listing
// (DecidedOn). A label that cannot be one is the caller's to check first (LabelRefusal).
ChangeResult FormatFloppy(const std::filesystem::path& path, vrx::BufferSpan buffer, int position,
                          const std::string& label, const ProgressFn& progress = {},
                          const ChangeOptions& options = {});

// Why `label` cannot be a volume label ("the label 'Nový' holds a letter beyond ASCII, ..."),
// or empty when it can.
std::string LabelRefusal(const std::string& label);

// Writes the sectors `writer` changed over the disk at `position`, in place under the journal
// and the change lock whatever way other changes go; refused (kDiskChanged) when the disk there
// is no longer the one the writer was opened on.
ChangeResult WriteDiskChanges(const std::filesystem::path& path, int position,
                              const diskimage::fat12::DiskWriter& writer,
                              const ProgressFn& progress = {}, const ChangeOptions& options = {});

// Why a change of a disk's files was refused, without a capital or a full stop: "'/GAMES/
// PRINCE.EXE' exists already". Empty for a change that was made.
std::string RefusalText(const diskimage::fat12::WriteResult& result);

// Why `problem` keeps a text from being a volume label, to follow "the label 'X' ": "is longer
// than 11 characters". Empty for kNone.
std::string LabelProblemText(diskimage::fat12::LabelProblem problem);

// A number of bytes as people read it: "737,280 bytes".
std::string BytesText(std::uint64_t bytes);

}  // namespace actions
