// Changing the files of a FAT12 disk inside a container: the changes a writer made written back
// into the disk's slot, only over the disk it was opened on.
#pragma once

#include <filesystem>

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

}  // namespace diskimage
