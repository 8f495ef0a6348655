// Rewriting a container: a complete new copy in one pass, made durable, then renamed over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "container/failure.h"
#include "container/layout.h"

namespace vrx {

enum RewriteMode { rmInsertBlank = 0, rmReplace = 1, rmDelete = 2, rmInsert = 3 };

// Called between blocks with the bytes written so far and the copy's final length; returning
// false cancels the rewrite (the container stays as it was, the copy is removed).
using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The copy of the container at `path` is written to `path` + ".new" and renamed over it.
std::filesystem::path CopyPathFor(const std::filesystem::path& container);

// Rewrites the container with the slot image of `buffer` inserted at `position` (rmInsert),
// written over the virtual disk there (rmReplace), that virtual disk left out (rmDelete), or
// `count` blank virtual disks inserted (rmInsertBlank, which first blanks `buffer`). A position
// at or beyond the end appends, after completing a partial last disk with kPadByte. Apart
// from that blanking the buffer is not written. A negative `position` or `count` counts as 0.
//
// On any failure the container is left byte for byte as it was and a partial copy is removed;
// only a complete copy whose rename failed stays beside it. Refused before anything is
// written: a result longer than kMaxContainerSize (kContainerFull), or one that does not fit
// the free space (kNoSpace).
Failure RewriteContainer(const std::filesystem::path& path, BufferSpan buffer, RewriteMode mode,
                         int position, int count, const ProgressFn& progress = {});

// Moves the virtual disk at `source` to `target` in one pass: the result is that of deleting
// it and then inserting it at `target` of the shortened container (at or beyond its end:
// appended). A source that is not a whole virtual disk of the container is refused
// (kIncompleteSource). Same guarantees as RewriteContainer.
Failure MoveDisk(const std::filesystem::path& path, int source, int target,
                 const ProgressFn& progress = {});

}  // namespace vrx
