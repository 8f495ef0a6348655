// Rewriting a container: the plan of its copy, streamed into the ".new" file in chunks, made
// durable and renamed over the container.
#include "container/rewrite.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>

#include "container/rewrite_plan.h"
#include "container/working_buffer.h"
#include "platform/files/files.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;
using Source = Piece::Source;

// Progress and cancel come between chunks: large enough to stream at the device's speed, small
// enough that a cancel is answered within a second even on a slow card (20 MB/s).
constexpr std::uint64_t kChunk = 16ULL << 20;

Failure Fail(FailureKind kind) {
  return Failure{kind};
}

fs::path FolderOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Works out the plan for a container of the given length, or refuses.
using Planner = std::function<Failure(std::uint64_t length, Plan& plan)>;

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
          return Fail(FailureKind::kReadContainer);
        case files::CopyStatus::kWriteError:
          return Fail(FailureKind::kWriteCopy);
      }
      break;
    case Source::kSlotImage:
      while (length > 0) {
        const std::uint64_t within = from % kSlotSize;
        const std::uint64_t n = std::min(kSlotSize - within, length);
        if (!copy.Write(slotImage.subspan(within, n))) return Fail(FailureKind::kWriteCopy);
        from += n;
        length -= n;
      }
      return {};
    case Source::kPad:
      if (!copy.WriteRepeated(kPadByte, length)) return Fail(FailureKind::kWriteCopy);
      return {};
  }
  return {};
}

// Streams `plan` into `copy`, reporting progress (and honouring a cancel) after each chunk.
Failure Stream(const Plan& plan, files::InputFile& container, files::OutputFile& copy,
               std::span<const std::uint8_t> slotImage, const ProgressFn& progress) {
  const std::uint64_t total = CopyLength(plan);
  std::uint64_t done = 0;
  for (const Piece& piece : plan) {
    for (std::uint64_t from = 0; from < piece.length;) {
      const std::uint64_t n = std::min(kChunk, piece.length - from);
      if (Failure failure = WritePart(piece, from, n, container, copy, slotImage)) return failure;
      from += n;
      done += n;
      if (progress && !progress(done, total)) return Fail(FailureKind::kCancelled);
    }
  }
  return {};
}

// Whether a copy of `length` bytes fits beside the container. An old copy that the new one
// truncates counts as free; where the free space is unknown, the checked writes decide.
bool CopyFits(const fs::path& copyPath, std::uint64_t length) {
  const std::optional<std::uint64_t> free = files::FreeSpace(FolderOf(copyPath));
  return !free || length <= *free + files::ReclaimableSize(copyPath);
}

// Writes the complete, durable copy beside the container at `path`. On failure no copy stays.
Failure WriteCopy(const fs::path& path, const Planner& planner,
                  std::span<const std::uint8_t> slotImage, const ProgressFn& progress) {
  std::optional<files::InputFile> container = files::InputFile::Open(path);
  if (!container) return Fail(FailureKind::kOpenContainer);
  Plan plan;
  if (Failure refused = planner(container->Size(), plan)) return refused;
  const std::uint64_t length = CopyLength(plan);
  if (length > kMaxContainerSize) return Fail(FailureKind::kContainerFull);
  const fs::path copyPath = CopyPathFor(path);
  if (!CopyFits(copyPath, length)) return Fail(FailureKind::kNoSpace);

  std::optional<files::OutputFile> copy =
      files::OutputFile::CreateReplacement(copyPath, *container);
  if (!copy) return Fail(FailureKind::kOpenCopy);
  if (Failure failure = Stream(plan, *container, *copy, slotImage, progress)) return failure;
  // A container changed while it was copied would lose the change, or hand a torn copy on.
  if (!container->Unchanged(path)) return Fail(FailureKind::kReadContainer);
  // Only a regular file may take the container's name: a ".new" that is a link to a device or a
  // pipe took the bytes without keeping them, and renaming it would lose the container.
  if (!copy->IsPlainFileAtPath() || !copy->Finish()) return Fail(FailureKind::kWriteCopy);
  return {};
}

// The copy replaces the container in one step, once both files are closed.
Failure Rewrite(const fs::path& path, const Planner& planner,
                std::span<const std::uint8_t> slotImage, const ProgressFn& progress) {
  if (Failure failure = WriteCopy(path, planner, slotImage, progress)) return failure;
  if (!files::ReplaceFile(CopyPathFor(path), path)) return Fail(FailureKind::kRenameCopy);
  // The new container is in place and its bytes are durable; should the folder not sync, a
  // crash can only bring the old container back, so there is nothing to report.
  files::SyncFolder(FolderOf(path));
  return {};
}

std::uint64_t TargetOf(int position) {
  return SlotOffset(static_cast<std::uint64_t>(std::max(position, 0)));
}

}  // namespace

fs::path CopyPathFor(const fs::path& container) {
  fs::path copy = container;
  copy += ".new";
  return copy;
}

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
