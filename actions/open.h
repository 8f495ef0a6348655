// Opening a container: the change cut off there undone first, and what the user is told of it.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "actions/texts.h"
#include "container/failure.h"

namespace actions {

// What the open of a container did with a journal found there, told once, in this order.
struct Recovered {
  // Each file at a journal's name that was not applied, then the journal of ours that stays
  // (kUndoFailed, kJournalWaits) where there is one.
  std::vector<vrx::Failure> failures;
  bool undone = false;  // a change cut off was undone (then no journal of ours stays)
};

// Opens the container at `path` as every command and the window's list do: a change cut off
// there is undone first (a change under way in another program is left to it); what stands at a
// journal's name that is not ours, or proves no change of these bytes, is named and left alone.
// `forChange`: the open is a change's, which tells the journal that refuses it itself, so that
// refusal is left out here.
Recovered OpenWithRecovery(const std::filesystem::path& path, bool forChange);

// The note on a copy that a change cut off left beside the container at `path`, or none.
std::optional<Note> LeftoverCopy(const std::filesystem::path& path);

}  // namespace actions
