// The changes a front end asks for, and the rules around them.
#include "actions/change.h"

#include <chrono>
#include <optional>

#include "container/change_lock.h"
#include "container/journal.h"
#include "platform/files/files.h"

namespace actions {
namespace {

// Creates an empty container where none is, exclusively, and returns it open, so that it is
// known by its identity and only it is ever removed. Nothing when a file is there already, or
// none can be made: the change then works on, or reports, what is there.
std::optional<files::InputFile> CreateEmptyContainer(const std::filesystem::path& path) {
  std::optional<files::OutputFile> made = files::CreateNew(path);
  if (!made || !made->Close()) return std::nullopt;
  return files::InputFile::Open(path);
}

// Removes the container that CreateEmptyContainer made, while it is still that empty file,
// unchanged, and no other changer is at work on it (one that holds its lock may be filling it).
void RemoveCreatedContainer(const std::filesystem::path& path, const files::InputFile& created) {
  const vrx::LockedContainer locked = vrx::LockForChange(path, std::chrono::milliseconds(0));
  if (locked.lock && created.Size() == 0 && created.Unchanged(path)) {
    files::RemoveFile(path);
  }
}

}  // namespace

ChangeResult RunChange(const ChangeFn& change, const ProgressFn& progress,
                       const ChangeOptions& options) {
  ChangeResult result;
  ChangeOptions told = options;
  // A journal that stays is told by the failure it causes; what was never applied was told when
  // the container was opened.
  told.recovered = [&result](const vrx::Recovery& recovery) {
    if (recovery.kind == vrx::RecoveryKind::kUndone) result.undoneFirst = true;
  };
  result.failure = change(progress, told);
  result.made = vrx::ChangeMade(result.failure);
  return result;
}

ChangeResult Rewrite(const std::filesystem::path& path, vrx::BufferSpan buffer, RewriteMode mode,
                     int position, int count, const ProgressFn& progress,
                     const ChangeOptions& options) {
  return RunChange(
      [&](const ProgressFn& reported, const ChangeOptions& told) {
        return vrx::RewriteContainer(path, buffer, mode, position, count, reported, told);
      },
      progress, options);
}

ChangeResult MoveDisk(const std::filesystem::path& path, int source, int target,
                      const ProgressFn& progress, const ChangeOptions& options) {
  return RunChange(
      [&](const ProgressFn& reported, const ChangeOptions& told) {
        return vrx::MoveDisk(path, source, target, reported, told);
      },
      progress, options);
}

ChangeResult CreateDisks(const std::filesystem::path& path, vrx::BufferSpan buffer, int position,
                         int count, const ProgressFn& progress, const ChangeOptions& options) {
  const std::optional<files::InputFile> created = CreateEmptyContainer(path);
  ChangeResult result =
      Rewrite(path, buffer, vrx::rmInsertBlank, position, count, progress, options);
  if (result.failure && created) RemoveCreatedContainer(path, *created);
  return result;
}

bool ChangeWasBegun(vrx::FailureKind kind) {
  switch (kind) {
    case vrx::FailureKind::kOpenContainer:
    case vrx::FailureKind::kBusy:
    case vrx::FailureKind::kOpenCopy:
    case vrx::FailureKind::kCopyNameTaken:
    case vrx::FailureKind::kNoSpace:
    case vrx::FailureKind::kContainerFull:
    case vrx::FailureKind::kIncompleteSource:
    case vrx::FailureKind::kOpenJournal:
    case vrx::FailureKind::kUndoFailed:
    case vrx::FailureKind::kJournalWaits:
    case vrx::FailureKind::kNoLock:
    case vrx::FailureKind::kReadOnlyContainer:
    case vrx::FailureKind::kUntrustedLink:
    case vrx::FailureKind::kStageImages:
      return false;
    default:
      return true;
  }
}

vrx::Failure MayChange(const std::filesystem::path& path) {
  return vrx::MayChange(path);
}

bool AsksBeforeLoss(const Listing& listing, int first, int count) {
  return listing.LosesRecognisedDisk(first, count);
}

ChangeOptions DecidedOn(const Listing& listing, int first, int count, ChangeOptions options) {
  listing.DecideOn(first, count, options);
  return options;
}

}  // namespace actions
