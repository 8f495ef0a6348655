// Opening a container: the change cut off there undone first, and what the user is told of it.
#pragma once

#include <filesystem>
#include <vector>

#include "container/failure.h"

namespace actions {

// What is done with the journal of a change cut off at the open of the container at `path`, and
// what the user is told of it, once, in order: each file at a journal's name that was not
// applied, then kChangeUndone, kUndoFailed or kJournalWaits (naming the journal) where there is
// one. `forChange`: the open is a change's, which tells the journal that refuses it itself, so
// that refusal is left out here.
std::vector<vrx::Failure> OpenWithRecovery(const std::filesystem::path& path, bool forChange);

// The note on a copy that a change cut off left beside the container at `path` (kLeftoverCopy,
// naming it), or none.
vrx::Failure LeftoverCopyNote(const std::filesystem::path& path);

}  // namespace actions
