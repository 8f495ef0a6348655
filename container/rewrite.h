// Rewriting a container: a complete new copy in one pass, made durable, then renamed over it,
// by one changer at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "container/failure.h"
#include "container/layout.h"

namespace vrx {

enum RewriteMode { rmInsertBlank = 0, rmReplace = 1, rmDelete = 2, rmInsert = 3 };

// Called between blocks with the bytes of the copy that have reached the device so far and the
// copy's final length; the call with `done` equal to `total` comes once the copy is durable,
// just before it replaces the container. Returning false cancels the rewrite (the container
// stays as it was, the copy is removed).
using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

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
// On any failure the container is left byte for byte as it was and a partial copy is removed;
// only a complete copy whose rename failed stays beside it. Refused before anything is
// written: a result longer than kMaxContainerSize (kContainerFull), or one that does not fit
// the free space (kNoSpace). kFolderNotSynced: the change is in place, but a power cut may
// still undo it.
Failure RewriteContainer(const std::filesystem::path& path, BufferSpan buffer, RewriteMode mode,
                         int position, int count, const ProgressFn& progress = {});

// Moves the virtual disk at `source` to `target` in one pass: the result is that of deleting
// it and then inserting it at `target` of the shortened container (at or beyond its end:
// appended). A source that is not a whole virtual disk of the container is refused
// (kIncompleteSource). Same guarantees as RewriteContainer.
Failure MoveDisk(const std::filesystem::path& path, int source, int target,
                 const ProgressFn& progress = {});

}  // namespace vrx
