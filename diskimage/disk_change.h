// Changing the files of a FAT12 disk inside a container: the changes a writer made written back
// into the disk's slot, only over the disk it was opened on, and the reasons a change is refused.
#pragma once

#include <filesystem>
#include <string>

#include "container/rewrite.h"
#include "diskimage/fat12_write.h"

namespace diskimage {

// Writes the sectors that `writer` changed over the disk at `position` of `container`, in place
// under the journal and the change lock (vrx::ChangeDiskArea). The disk is read again under the
// lock, and the change is refused with kDiskChanged when it is no longer, byte for byte, the disk
// the writer was opened on: a change decided on an old reading is never written.
vrx::Failure WriteDiskChanges(const std::filesystem::path& container, int position,
                              const fat12::DiskWriter& writer, const vrx::ProgressFn& progress = {},
                              const vrx::ChangeOptions& options = {});

// Why a change of a disk's files was refused, in English (UTF-8), without a capital or a full
// stop: "'/GAMES/PRINCE.EXE' exists already". Empty for a change that was made.
std::string RefusalText(const fat12::WriteResult& result);

// Why `problem` keeps a text from being a volume label, in English (UTF-8), to follow "the label
// 'X' ": "is longer than 11 characters". Empty for kNone.
std::string LabelProblemText(fat12::LabelProblem problem);

// A number of bytes as people read it: "737,280 bytes".
std::string BytesText(std::uint64_t bytes);

}  // namespace diskimage
