// Before the data-loss question: whether the change asked about goes by the copy, and then
// whether a copy can be made beside the container at all.
#pragma once

#include <filesystem>

#include "actions/listing.h"
#include "container/failure.h"

namespace actions {

// Why deleting the disk at `position` (`deletes`), or writing over the `count` disks from
// `position` on, of the container at `path` as `listing` shows it, cannot be made: it goes by
// the copy (it moves disks, or the file system is not of the FAT family) and no file can be
// made beside the container (kOpenCopy, the copy's name). None otherwise.
vrx::Failure CopyCannotBeMade(const std::filesystem::path& path, const Listing& listing,
                              int position, int count, bool deletes);

}  // namespace actions
