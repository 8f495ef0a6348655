// Opening a container: the change cut off there undone first, and what the user is told of it.
#include "actions/open.h"

#include <optional>

#include "container/copy_file.h"
#include "container/journal.h"

namespace actions {

Recovered OpenWithRecovery(const std::filesystem::path& path, bool forChange) {
  const vrx::Recovery recovery = vrx::RecoverContainer(path);
  Recovered recovered{recovery.ignored, recovery.kind == vrx::RecoveryKind::kUndone};
  const vrx::Failure refusal = vrx::RecoveryRefusal(recovery);
  if (refusal && !forChange) recovered.failures.push_back(refusal);
  return recovered;
}

std::optional<Note> LeftoverCopy(const std::filesystem::path& path) {
  // What a change by the copy that was cut off left: up to a container's worth of the card.
  if (const std::optional<std::filesystem::path> copy = vrx::LeftoverCopyBeside(path)) {
    return Note{NoteKind::kLeftoverCopy, *copy};
  }
  return std::nullopt;
}

}  // namespace actions
