// Rewriting a container: under the change lock, the plan of its copy streamed into a fresh copy
// beside it in chunks, written back as it goes, made durable and renamed over the container.
#include "container/rewrite.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>

#include "container/change_lock.h"
#include "container/copy_file.h"
#include "container/rewrite_plan.h"
#include "container/working_buffer.h"
#include "platform/files/files.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;
using Source = Piece::Source;

// Progress, cancel and writing back come between chunks: large enough to stream at the
// device's speed, small enough that a cancel is answered within a second even on a slow card
// (20 MB/s), and that little is left for the last fsync.
constexpr std::uint64_t kChunk = 16ULL << 20;

fs::path FolderOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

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
                  files::InputFile& container, files::OutputFile& copy,
                  std::span<const std::uint8_t> slotImage) {
  switch (piece.source) {
    case Source::kContainer:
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
      break;
    case Source::kSlotImage:
      while (length > 0) {
        const std::uint64_t within = from % kSlotSize;
        const std::uint64_t n = std::min(kSlotSize - within, length);
        if (!copy.Write(slotImage.subspan(within, n))) return WriteFailure(copy);
        from += n;
        length -= n;
      }
      return {};
    case Source::kPad:
      if (!copy.WriteRepeated(kPadByte, length)) return WriteFailure(copy);
      return {};
  }
  return {};
}

// Streams `plan` into `copy` and makes it durable. After each chunk the chunk is sent on its
// way to the device and the one before it is waited for, so that the progress reports bytes
// that are on the device, and the last report comes after the final fsync.
Failure WriteDurably(const Plan& plan, files::InputFile& container, files::OutputFile& copy,
                     std::span<const std::uint8_t> slotImage, const ProgressFn& progress) {
  const std::uint64_t total = CopyLength(plan);
  const auto report = [&](std::uint64_t done) { return !progress || progress(done, total); };
  std::uint64_t written = 0;
  std::uint64_t sentBack = 0;  // bytes the last write-back sent on their way
  for (const Piece& piece : plan) {
    for (std::uint64_t from = 0; from < piece.length;) {
      const std::uint64_t n = std::min(kChunk, piece.length - from);
      if (Failure failure = WritePart(piece, from, n, container, copy, slotImage)) return failure;
      from += n;
      written += n;
      if (!copy.WriteBack()) return WriteFailure(copy);
      const std::uint64_t onDevice = sentBack;
      sentBack = written;
      if (!report(onDevice)) return Failure{FailureKind::kCancelled};
    }
  }
  if (!copy.Sync()) return WriteFailure(copy);
  if (!report(total)) return Failure{FailureKind::kCancelled};
  return {};
}

// The whole change, under the lock: the copy is planned from the container as it stands
// locked, written and made durable, checked once more against the container, and renamed over
// it. On failure no copy stays, but a complete one whose rename failed.
Failure Rewrite(const fs::path& path, const Planner& planner,
                std::span<const std::uint8_t> slotImage, const ProgressFn& progress) {
  LockedContainer locked = LockForChange(path);
  if (!locked.lock) return locked.failure;
  ChangeLock& lock = *locked.lock;
  files::InputFile& container = lock.Container();
  const fs::path& real = lock.Path();

  Plan plan;
  if (Failure refused = planner(container.Size(), plan)) return refused;
  const std::uint64_t length = CopyLength(plan);
  if (length > kMaxContainerSize) return Failure{FailureKind::kContainerFull};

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

  if (Failure failure = WriteDurably(plan, container, copy, slotImage, progress)) return failure;
  // Immediately before the rename: a change another program made to the container meanwhile
  // would be lost, or handed on torn.
  if (!container.Unchanged(real)) return Failure{FailureKind::kContainerChanged};
  ChangeLock::Cover(copy);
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

std::uint64_t TargetOf(int position) {
  return SlotOffset(static_cast<std::uint64_t>(std::max(position, 0)));
}

}  // namespace

Failure RewriteContainer(const fs::path& path, BufferSpan buffer, RewriteMode mode, int position,
                         int count, const ProgressFn& progress) {
  if (mode == rmInsertBlank) ClearBuffer(buffer);
  const std::uint64_t blanks = static_cast<std::uint64_t>(std::max(count, 0));
  const Planner planner = [&](std::uint64_t length, Plan& plan) {
    plan = PlanRewrite(mode, TargetOf(position), length, blanks);
    return Failure{};
  };
  return Rewrite(path, planner, SlotImage(buffer), progress);
}

Failure MoveDisk(const fs::path& path, int source, int target, const ProgressFn& progress) {
  const Planner planner = [&](std::uint64_t length, Plan& plan) {
    const bool whole = source >= 0 && TargetOf(source) + kSlotSize <= length;
    if (!whole) return Failure{FailureKind::kIncompleteSource, source};
    plan = PlanMove(TargetOf(source), TargetOf(target), length);
    return Failure{};
  };
  return Rewrite(path, planner, {}, progress);
}

}  // namespace vrx
