// Changing a container: under the change lock, the journal of an interrupted change dealt with
// first, the plan of the new container worked out, then written in place under a journal, or
// streamed into a fresh copy beside it in chunks, written back as it goes, made durable and
// renamed over the container.
#include "container/rewrite.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "container/byte_runs.h"
#include "container/change_lock.h"
#include "container/copy_file.h"
#include "container/in_place.h"
#include "container/journal.h"
#include "container/piece_bytes.h"
#include "container/rewrite_plan.h"
#include "container/staged_images.h"
#include "container/working_buffer.h"
#include "platform/files/files.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;
using Source = Piece::Source;

// Works out the plan for a container of the given length, or refuses.
using Planner = std::function<Failure(std::uint64_t length, Plan& plan)>;

// The failures that concern the copy name it.
Failure CopyFailure(FailureKind kind, const fs::path& copy) {
  return Failure{kind, -1, copy};
}

Failure WriteFailure(const files::OutputFile& copy) {
  return CopyFailure(copy.OutOfSpace() ? FailureKind::kNoSpace : FailureKind::kWriteCopy,
                     copy.Path());
}

// Writes the copy's bytes of the piece from `from` on, `length` of them.
Failure WritePart(const Piece& piece, std::uint64_t from, std::uint64_t length,
                  files::InputFile& container, files::OutputFile& copy, const PieceSources& sources,
                  std::vector<std::uint8_t>& buffer) {
  if (piece.source == Source::kContainer) {
    switch (copy.CopyFrom(container, piece.offset + from, length)) {
      case files::CopyStatus::kOk:
        return {};
      case files::CopyStatus::kReadError:
        return Failure{FailureKind::kReadContainer};
      case files::CopyStatus::kSourceEnded:  // shortened under us
        return Failure{FailureKind::kContainerChanged};
      case files::CopyStatus::kWriteError:
      case files::CopyStatus::kNoSpace:
        return WriteFailure(copy);
    }
    return {};
  }
  Failure readFailure;
  switch (ForEachPart(
      piece, from, length, sources, buffer,
      [&copy](std::span<const std::uint8_t> part) { return copy.Write(part); }, readFailure)) {
    case PartStatus::kOk:
      return {};
    case PartStatus::kReadFailed:
      return readFailure;
    case PartStatus::kWriteFailed:
      return WriteFailure(copy);
  }
  return {};
}

// Streams `plan` into `copy` and makes it durable. After each chunk the chunk is sent on its
// way to the device and the one before it is waited for, so that the progress reports bytes
// that are on the device, and the last report comes after the final fsync.
Failure WriteDurably(const Plan& plan, files::InputFile& container, files::OutputFile& copy,
                     const PieceSources& sources, const ProgressFn& progress) {
  const std::uint64_t total = CopyLength(plan);
  const auto report = [&](std::uint64_t done) { return !progress || progress(done, total); };
  std::vector<std::uint8_t> buffer;
  std::uint64_t written = 0;
  std::uint64_t sentBack = 0;  // bytes the last write-back sent on their way
  Failure failure;
  for (const Piece& piece : plan) {
    const bool whole = EachPart(piece.length, kChunk, [&](std::uint64_t from, std::uint64_t n) {
      if ((failure = WritePart(piece, from, n, container, copy, sources, buffer))) return false;
      written += n;
      if (!copy.WriteBack()) {
        failure = WriteFailure(copy);
        return false;
      }
      const std::uint64_t onDevice = sentBack;
      sentBack = written;
      if (!report(onDevice)) failure = Failure{FailureKind::kCancelled};
      return !failure;
    });
    if (!whole) return failure;
  }
  if (!copy.Sync()) return WriteFailure(copy);
  if (!report(total)) return Failure{FailureKind::kCancelled};
  return {};
}

// The planned container as a copy beside it: written and made durable, checked once more
// against the container, and renamed over it. On failure no copy stays, but a complete one
// whose rename failed.
Failure WriteCopy(ChangeLock& lock, const Plan& plan, const PieceSources& sources,
                  const ProgressFn& progress) {
  files::InputFile& container = lock.Container();
  const fs::path& real = lock.Path();
  const std::uint64_t length = CopyLength(plan);

  fs::path copyPath;
  files::Creation created = CreateCopyBeside(real, copyPath);
  switch (created.status) {
    case files::CreateStatus::kCreated:
      break;
    case files::CreateStatus::kTaken:
      return CopyFailure(FailureKind::kCopyNameTaken, copyPath);
    case files::CreateStatus::kNameTooLong:
    case files::CreateStatus::kFailed:
      return CopyFailure(FailureKind::kOpenCopy, copyPath);
  }
  files::OutputFile& copy = *created.file;
  // Measured with the copy made (and any old one of ours removed); where the free space is
  // unknown, the checked writes decide.
  const std::optional<std::uint64_t> free = files::FreeSpace(FolderOf(copyPath));
  if (free && length > *free) return CopyFailure(FailureKind::kNoSpace, copyPath);

  if (Failure failure = WriteDurably(plan, container, copy, sources, progress)) return failure;
  // Immediately before the rename: a change another program made to the container meanwhile
  // would be lost, or handed on torn.
  if (!container.Unchanged(real)) return Failure{FailureKind::kContainerChanged};
  ChangeLock::ExtendToReplacement(copy);
  switch (copy.RenameOver(real)) {
    case files::RenameStatus::kRenamed:
      break;
    case files::RenameStatus::kNotOurs:
      return CopyFailure(FailureKind::kCopyChanged, copyPath);
    case files::RenameStatus::kFailed:
      return CopyFailure(FailureKind::kRenameCopy, copyPath);
  }
  // The new container is in place and its bytes are durable; without the folder's sync a
  // power cut may still bring the old one back.
  if (!files::SyncFolder(FolderOf(real))) return Failure{FailureKind::kFolderNotSynced};
  return {};
}

// Whether the change goes in place: where the way asked for wants it, and where nothing of the
// container moves.
bool WantsInPlace(const ChangeLock& lock, const Plan& plan, const ChangeOptions& options) {
  bool wanted = false;
  switch (options.way) {
    case WriteWay::kCopy:
      break;
    case WriteWay::kInPlace:
      wanted = true;
      break;
    case WriteWay::kByFileSystem: {
      const auto familyOf =
          options.fileSystemOf
              ? options.fileSystemOf
              : std::function<files::FileSystemFamily(const fs::path&)>(files::FileSystemOf);
      wanted = familyOf(lock.Path()) == files::FileSystemFamily::kFat;
      break;
    }
  }
  return wanted && FitsInPlace(plan);
}

// The first free name of the journal: where something that is not ours stands at one, the next.
std::optional<fs::path> FreeJournalName(const fs::path& container) {
  for (const fs::path& name : JournalNames(container)) {
    if (!files::OwnershipOf(name)) return name;
  }
  return std::nullopt;
}

// Whether the disks the change was decided on still begin as they were listed.
bool ListedDisksStand(files::InputFile& container, const std::vector<ListedProbe>& probes) {
  std::array<std::uint8_t, kProbeSize> now{};
  for (const ListedProbe& probe : probes) {
    now.fill(0);
    if (!container.ReadAt(SlotOffset(static_cast<std::uint64_t>(std::max(probe.position, 0))),
                          now) ||
        now != probe.bytes) {
      return false;
    }
  }
  return true;
}

// Removes what a change by the copy that was cut off left at the copy's names: a regular file of
// this user's that no change holds.
void RemoveLeftoverCopies(const fs::path& container) {
  for (const fs::path& copy : {CopyPathFor(container), ShortCopyPathFor(container)}) {
    if (IsLeftoverCopy(container, copy)) files::RemoveFile(copy);
  }
}

// The whole change, under the lock: the journal of an interrupted change dealt with, the
// container checked against the one listed, the plan worked out from the container as it
// stands locked, then written one way or the other.
Failure Change(const fs::path& path, const Planner& planner, const PieceSources& sources,
               const ProgressFn& progress, const ChangeOptions& options) {
  LockedContainer locked = LockForChange(path);
  if (!locked.lock) return locked.failure;
  ChangeLock& lock = *locked.lock;

  const Recovery recovery = RecoverLocked(lock);
  if ((recovery.kind != RecoveryKind::kNothing || !recovery.ignored.empty()) && options.recovered) {
    options.recovered(recovery);
  }
  if (Failure refused = RecoveryRefusal(recovery)) return refused;
  if (options.listed && lock.Container().Stamp() != *options.listed) {
    return Failure{FailureKind::kListedChanged};
  }
  if (!ListedDisksStand(lock.Container(), options.listedProbes)) {
    return Failure{FailureKind::kListedChanged};
  }
  if (lock.Held()) RemoveLeftoverCopies(lock.Path());

  Plan plan;
  if (Failure refused = planner(lock.Container().Size(), plan)) return refused;
  if (CopyLength(plan) > kMaxContainerSize) return Failure{FailureKind::kContainerFull};
  if (WantsInPlace(lock, plan, options)) {
    if (!lock.Held()) return Failure{FailureKind::kNoLock};
    std::optional<files::FileInPlace> out = files::FileInPlace::Open(lock.Container(), lock.Path());
    const std::optional<fs::path> journal = FreeJournalName(lock.Path());
    if (out && journal) return WriteInPlace(lock, *out, plan, sources, progress, *journal);
  }
  return WriteCopy(lock, plan, sources, progress);
}

std::uint64_t TargetOf(int position) {
  return SlotOffset(static_cast<std::uint64_t>(std::max(position, 0)));
}

}  // namespace

Failure RewriteContainer(const fs::path& path, BufferSpan buffer, RewriteMode mode, int position,
                         int count, const ProgressFn& progress, const ChangeOptions& options) {
  if (mode == rmInsertBlank) ClearBuffer(buffer);
  const std::uint64_t blanks = static_cast<std::uint64_t>(std::max(count, 0));
  const Planner planner = [&](std::uint64_t length, Plan& plan) {
    plan = PlanRewrite(mode, TargetOf(position), length, blanks);
    return Failure{};
  };
  return Change(path, planner, {SlotImage(buffer), nullptr}, progress, options);
}

Failure MoveDisk(const fs::path& path, int source, int target, const ProgressFn& progress,
                 const ChangeOptions& options) {
  const Planner planner = [&](std::uint64_t length, Plan& plan) {
    const bool whole = source >= 0 && TargetOf(source) + kSlotSize <= length;
    if (!whole) return Failure{FailureKind::kIncompleteSource, source};
    plan = PlanMove(TargetOf(source), TargetOf(target), length);
    return Failure{};
  };
  ChangeOptions byCopy = options;
  byCopy.way = WriteWay::kCopy;
  return Change(path, planner, {}, progress, byCopy);
}

Failure ImportImages(const fs::path& path, StagedImages& images, RewriteMode mode,
                     const ProgressFn& progress, const ChangeOptions& options) {
  const Planner planner = [&](std::uint64_t length, Plan& plan) {
    plan = PlanBatch(mode, images.Images(), length);
    return Failure{};
  };
  return Change(path, planner, {{}, &images}, progress, options);
}

}  // namespace vrx
