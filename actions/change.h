// The changes a front end asks for, and the rules around them: who may change, which listing a
// change was decided on, what a failure left untouched, and a new container made for a change.
#pragma once

#include <filesystem>
#include <functional>

#include "actions/listing.h"
#include "container/failure.h"
#include "container/layout.h"
#include "container/rewrite.h"

namespace actions {

using vrx::ChangeOptions;
using vrx::ProgressFn;
using vrx::RewriteMode;
using vrx::WriteWay;

// What one change did: whether it was made, whether a change cut off (in another program, since
// the container was listed) was undone first, and apart from that what went wrong.
struct ChangeResult {
  // The change is in the container; `failure` may still say that its folder was not synced.
  bool made = false;
  // Before it, a change cut off was undone from its journal: worth a note to the user.
  bool undoneFirst = false;
  vrx::Failure failure;  // none when all went well
};

// Runs one change of the core, handed the progress and the options it is to use.
using ChangeFn = std::function<vrx::Failure(const ProgressFn&, const ChangeOptions&)>;
ChangeResult RunChange(const ChangeFn& change, const ProgressFn& progress,
                       const ChangeOptions& options);

// The core's changes, run as RunChange runs them.
ChangeResult Rewrite(const std::filesystem::path& path, vrx::BufferSpan buffer, RewriteMode mode,
                     int position, int count, const ProgressFn& progress = {},
                     const ChangeOptions& options = {});
ChangeResult MoveDisk(const std::filesystem::path& path, int source, int target,
                      const ProgressFn& progress = {}, const ChangeOptions& options = {});

// Inserts `count` blank disks at `position` of the container at `path`, first making it an
// empty file when nothing stands there (exclusively: never truncating one that appeared
// meanwhile). When the change fails, a container it made is removed again, while it is still
// that empty file and no other changer is at work on it.
ChangeResult CreateDisks(const std::filesystem::path& path, vrx::BufferSpan buffer, int position,
                         int count, const ProgressFn& progress = {},
                         const ChangeOptions& options = {});

// Whether a failed change may have touched the container, so that its list must be read again:
// false for the refusals before the copy or the journal was begun, which change nothing.
bool ChangeWasBegun(vrx::FailureKind kind);

// Whether this user may change the container at `path`, asked before any question:
// kOpenContainer, kUntrustedLink, kReadOnlyContainer, or none.
vrx::Failure MayChange(const std::filesystem::path& path);

// Whether writing over or removing the `count` positions from `first` on needs the user's yes:
// it loses a recognised disk of `listing`.
bool AsksBeforeLoss(const Listing& listing, int first, int count);

// `options` as those of a change decided on `listing` that overwrites or removes the `count`
// positions from `first` on: refused unless the container is still as listed and each of those
// disks still begins with the bytes listed.
ChangeOptions DecidedOn(const Listing& listing, int first, int count, ChangeOptions options = {});

}  // namespace actions
