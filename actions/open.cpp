// Opening a container: the change cut off there undone first, and what the user is told of it.
#include "actions/open.h"

#include <optional>

#include "container/copy_file.h"
#include "container/journal.h"

namespace actions {
namespace {

// What a recovery's user is told, in order.
std::vector<vrx::Failure> RecoveryNotes(const vrx::Recovery& recovery) {
  std::vector<vrx::Failure> notes = recovery.ignored;
  if (recovery.kind == vrx::RecoveryKind::kUndone) {
    notes.push_back(vrx::Failure{vrx::FailureKind::kChangeUndone});
  } else if (const vrx::Failure refusal = vrx::RecoveryRefusal(recovery)) {
    notes.push_back(refusal);
  }
  return notes;
}

}  // namespace

std::vector<vrx::Failure> OpenWithRecovery(const std::filesystem::path& path, bool forChange) {
  // A change under way in another program is left to it.
  const vrx::Recovery recovery = vrx::RecoverContainer(path);
  std::vector<vrx::Failure> notes = RecoveryNotes(recovery);
  if (forChange) std::erase(notes, vrx::RecoveryRefusal(recovery));
  return notes;
}

vrx::Failure LeftoverCopyNote(const std::filesystem::path& path) {
  // What a change by the copy that was cut off left: up to a container's worth of the card.
  if (const std::optional<std::filesystem::path> copy = vrx::LeftoverCopyBeside(path)) {
    return {vrx::FailureKind::kLeftoverCopy, -1, *copy};
  }
  return {};
}

}  // namespace actions
