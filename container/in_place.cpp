// Writing a change where the container stands, under its rollback journal.
#include "container/in_place.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "container/byte_runs.h"
#include "container/journal.h"
#include "container/staged_images.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

Failure ContainerWriteFailure(const files::FileInPlace& out, const fs::path& container) {
  return Failure{out.OutOfSpace() ? FailureKind::kNoSpace : FailureKind::kWriteInPlace, -1,
                 container};
}

// The checksums of every block the differing pieces write, read as the change will write them.
Failure CheckBlocks(const std::vector<PlacedPiece>& differing, const std::vector<ByteRange>& ranges,
                    const PieceSources& sources, std::vector<std::uint32_t>& checks) {
  BlockChecks blocks(ranges);
  std::vector<std::uint8_t> buffer;
  for (const PlacedPiece& placed : differing) {
    Failure readFailure;
    const PartStatus status = ForEachPart(
        placed.piece, 0, placed.piece.length, sources, buffer,
        [&](std::span<const std::uint8_t> part) {
          blocks.Add(part);
          return true;
        },
        readFailure);
    if (status != PartStatus::kOk) return readFailure;
  }
  checks = blocks.Checks();
  return {};
}

// Gives the container its new length and makes that durable, then writes the differing pieces
// and makes them durable: while the container has its old length, nothing of it is written yet.
Failure WriteChange(files::FileInPlace& out, const std::vector<PlacedPiece>& differing,
                    std::uint64_t oldLength, std::uint64_t newLength, const PieceSources& sources,
                    const fs::path& container, const ProgressFn& progress) {
  std::uint64_t total = 0;
  for (const PlacedPiece& placed : differing) total += placed.piece.length;
  const auto report = [&](std::uint64_t done) { return !progress || progress(done, total); };
  if (!report(0)) return Failure{FailureKind::kCancelled};
  if (newLength != oldLength && (!out.Resize(newLength) || !out.Sync())) {
    return ContainerWriteFailure(out, container);
  }

  std::vector<std::uint8_t> buffer;
  std::uint64_t written = 0;
  std::uint64_t sentBack = 0;
  Failure failure;
  for (const PlacedPiece& placed : differing) {
    const bool whole =
        EachPart(placed.piece.length, kChunk, [&](std::uint64_t from, std::uint64_t n) {
          std::uint64_t at = placed.at + from;
          const PartStatus status = ForEachPart(
              placed.piece, from, n, sources, buffer,
              [&](std::span<const std::uint8_t> part) {
                if (!out.WriteAt(at, part)) return false;
                at += part.size();
                return true;
              },
              failure);
          if (status == PartStatus::kReadFailed) return false;
          if (status == PartStatus::kWriteFailed || !out.WriteBack()) {
            failure = ContainerWriteFailure(out, container);
            return false;
          }
          written += n;
          const std::uint64_t onDevice = sentBack;
          sentBack = written;
          if (!report(onDevice)) failure = Failure{FailureKind::kCancelled};
          return !failure;
        });
    if (!whole) return failure;
  }
  if (!out.Sync()) return ContainerWriteFailure(out, container);
  if (!report(total)) return Failure{FailureKind::kCancelled};
  return {};
}

}  // namespace

Failure WriteInPlace(ChangeLock& lock, files::FileInPlace& out, const Plan& plan,
                     const PieceSources& sources, const ProgressFn& progress,
                     const fs::path& journal) {
  files::InputFile& container = lock.Container();
  const fs::path& real = lock.Path();
  const std::uint64_t oldLength = container.Size();
  const std::uint64_t newLength = CopyLength(plan);
  const std::vector<PlacedPiece> differing = Differing(plan);
  if (differing.empty() && newLength == oldLength) {
    return progress && !progress(0, 0) ? Failure{FailureKind::kCancelled} : Failure{};
  }

  std::vector<ByteRange> pieces;
  for (const PlacedPiece& placed : differing) pieces.push_back({placed.at, placed.piece.length});
  const std::vector<ByteRange> written = WrittenRanges(pieces);
  // Only what grows needs room, and the journal beside it.
  const std::uint64_t needed = (newLength > oldLength ? newLength - oldLength : 0) +
                               JournalLength(oldLength, newLength, written);
  const std::optional<std::uint64_t> free = files::FreeSpace(FolderOf(real));
  if (free && needed > *free) return Failure{FailureKind::kNoSpace, -1, real};
  std::vector<std::uint32_t> checks;
  if (Failure failure = CheckBlocks(differing, written, sources, checks)) return failure;
  // A program that writes without the lock must not find its bytes in the journal, nor lose
  // them to an undo.
  if (!container.Unchanged(real)) return Failure{FailureKind::kContainerChanged};

  if (Failure failure = WriteJournal(journal, container, newLength, written, checks)) {
    return failure;
  }
  Failure failure = WriteChange(out, differing, oldLength, newLength, sources, real, progress);
  if (!failure && !files::RemoveFile(journal)) {
    failure = Failure{FailureKind::kWriteJournal, -1, journal};
  }
  if (failure) {
    if (Failure undo = UndoFromJournal(journal, out)) return undo;
    return failure;
  }
  // The journal's removal is what makes the change stay: without the folder's sync a power cut
  // may bring it back, and the next open would undo the change.
  if (!files::SyncFolder(FolderOf(journal))) return Failure{FailureKind::kFolderNotSynced};
  return {};
}

}  // namespace vrx
