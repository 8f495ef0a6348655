// The rollback journal of a change made in place, and the recovery of a change cut off.
#include "container/journal.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "container/layout.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

// Saves the bytes a change in place is about to destroy and puts them back when that change was
// cut off. WriteJournal derives the saved ranges and the anchors from the two lengths and the
// planned writes, then streams table, old bytes and trailer under one running checksum. At
// recovery RecoverContainer takes the lock and RecoverLocked does the rest: ReadJournal checks the
// journal, BelongsTo matches it to the container, and UndoFromJournal writes the bytes back. The
// order carries the guarantee: the journal is durable before the container changes, and the
// container is durable before the journal goes.
constexpr std::array<std::uint8_t, 8> kMagic = {'V', 'R', 'X', 'J', 'R', 'N', 'L', '1'};
// The lengths here are sums of the fields that WriteJournal puts out and ReadJournal takes apart:
// header 8 + 8 + 8 + 4 + 4 = 32, anchor 8 + 8 + 4 = 20, range 8 + 8 = 16, trailer 8 + 4 = 12. A
// changed field has to change its sum and both methods.
constexpr std::uint64_t kHeaderLength = 32;
constexpr std::uint64_t kAnchorEntry = 20;
constexpr std::uint64_t kRangeEntry = 16;
constexpr std::uint64_t kTrailerLength = 12;
constexpr std::uint64_t kAnchorLength = 64 << 10;
constexpr std::uint32_t kMostAnchors = 2;
// Far more ranges than a change of kMaxDisks virtual disks can save: more means damage.
constexpr std::uint64_t kMostRanges = 4 * kMaxDisks + 4;
// Bytes streamed between the files at a time.
constexpr std::size_t kBlock = 1 << 20;

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00 00.
void PutNumber(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Starts at the highest byte and shifts down to the lowest. There is no bounds check: the caller
// must have `at` + `bytes` within `in`.
std::uint64_t GetNumber(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[at + static_cast<std::size_t>(i)];
  return value;
}

// Continues a checksum, so a long stretch can be fed in parts. An empty span with a null pointer
// makes zlib return its starting value, 0, whatever `crc` was, so it may only begin a checksum.
std::uint32_t Crc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

struct Anchor {
  ByteRange range;
  std::uint32_t crc = 0;
};

// What a journal holds, but the old bytes themselves.
struct Contents {
  std::uint64_t oldLength = 0;
  std::uint64_t newLength = 0;
  std::vector<Anchor> anchors;
  std::vector<ByteRange> ranges;
  std::uint64_t dataOffset = 0;  // where the old bytes begin in the journal
};

// The CRC-32 of bytes [range) of `file`; nothing when they cannot be read whole.
template <typename File>
std::optional<std::uint32_t> CrcOf(File& file, ByteRange range, Bytes& block) {
  std::uint32_t crc = Crc(0, {});
  // `block` sets only the size of the steps, not the result, but it must not be empty, or `done`
  // would never advance.
  for (std::uint64_t done = 0; done < range.length;) {
    const auto n =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), range.length - done));
    const std::span<std::uint8_t> part(block.data(), n);
    const auto got = file.ReadAt(range.offset + done, part);
    if (!got || *got != n) return std::nullopt;
    crc = Crc(crc, part);
    done += n;
  }
  return crc;
}

// The stretches of [0, end) that none of `saved` (in order, apart) covers.
std::vector<ByteRange> Untouched(std::uint64_t end, const std::vector<ByteRange>& saved) {
  std::vector<ByteRange> gaps;
  std::uint64_t from = 0;
  for (const ByteRange& range : saved) {
    // The ranges are in order, so no later one can begin below `end` either. One that crosses
    // `end` moves `from` past it, and no last gap is added. Example: `end` 100 with {10, 20} and
    // {50, 10} saved gives the gaps {0, 10}, {30, 20} and {60, 40}.
    if (range.offset >= end) break;
    if (range.offset > from) gaps.push_back({from, range.offset - from});
    from = std::max(from, range.offset + range.length);
  }
  if (from < end) gaps.push_back({from, end - from});
  return gaps;
}

// The anchors of a change: the first and the last kAnchorLength bytes of what it leaves alone.
std::vector<ByteRange> AnchorRanges(std::uint64_t oldLength, std::uint64_t newLength,
                                    const std::vector<ByteRange>& saved) {
  // Only bytes below both lengths are there before, during and after the change, so the anchors
  // can be read at whatever moment it was cut off.
  const std::vector<ByteRange> gaps = Untouched(std::min(oldLength, newLength), saved);
  // Without anchors, BelongsTo has only the container's length to go by.
  if (gaps.empty()) return {};
  const ByteRange& first = gaps.front();
  const ByteRange& last = gaps.back();
  const ByteRange head = {first.offset, std::min(first.length, kAnchorLength)};
  const std::uint64_t tailLength = std::min(last.length, kAnchorLength);
  const ByteRange tail = {last.offset + last.length - tailLength, tailLength};
  // One short gap would give overlapping anchors: in a gap of 100 KiB at offset 0 the head covers
  // 0 to 64 KiB and the tail would begin at 36 KiB, so the head alone is kept. From 128 KiB on
  // there are two.
  if (tail.offset < head.offset + head.length) return {head};
  return {head, tail};
}

// Also the offset at which the old bytes begin: with 2 anchors and 1 range, 32 + 40 + 16 = 88.
std::uint64_t TableLength(std::uint64_t anchors, std::uint64_t ranges) {
  return kHeaderLength + anchors * kAnchorEntry + ranges * kRangeEntry;
}

std::uint64_t SavedBytes(const std::vector<ByteRange>& ranges) {
  std::uint64_t total = 0;
  for (const ByteRange& range : ranges) total += range.length;
  return total;
}

// The two failures must stay apart: RecoverLocked removes a damaged journal, but keeps an
// unreadable one, which may still be needed to restore the container.
enum class Reading { kValid, kDamaged, kUnreadable };

// Reads and checks the journal at `path` (its checksum over every byte).
Reading ReadJournal(const fs::path& path, Contents& contents) {
  // Fills `contents` as it goes, appending to its lists: pass a fresh one, and use it only after
  // kValid.
  std::optional<files::InputFile> file = files::InputFile::Open(path);
  if (!file) return Reading::kUnreadable;
  const std::uint64_t size = file->Size();
  // Below 44 bytes there is no room for header and trailer; past this check the subtractions from
  // `size` cannot wrap.
  if (size < kHeaderLength + kTrailerLength) return Reading::kDamaged;
  Bytes header(kHeaderLength);
  const auto got = file->ReadAt(0, header);
  if (!got) return Reading::kUnreadable;
  if (*got != header.size() || !std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    return Reading::kDamaged;
  }
  contents.oldLength = GetNumber(header, 8, 8);
  contents.newLength = GetNumber(header, 16, 8);
  const std::uint64_t anchors = GetNumber(header, 24, 4);
  const std::uint64_t ranges = GetNumber(header, 28, 4);
  // The counts are not yet covered by a checksum, so they are bounded before memory is taken for
  // them: the table can reach at most 2 x 20 + 19,820 x 16 = 317,160 bytes.
  if (anchors > kMostAnchors || ranges > kMostRanges ||
      TableLength(anchors, ranges) + kTrailerLength > size) {
    return Reading::kDamaged;
  }
  Bytes table(TableLength(anchors, ranges) - kHeaderLength);
  const auto gotTable = file->ReadAt(kHeaderLength, table);
  // The size check has shown that the table lies inside the file, so a short read here is a
  // reading problem and not damage.
  if (!gotTable || *gotTable != table.size()) return Reading::kUnreadable;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < anchors; ++i, at += kAnchorEntry) {
    contents.anchors.push_back({{GetNumber(table, at, 8), GetNumber(table, at + 8, 8)},
                                static_cast<std::uint32_t>(GetNumber(table, at + 16, 4))});
  }
  std::uint64_t end = 0;  // of the range before
  std::uint64_t saved = 0;
  for (std::uint64_t i = 0; i < ranges; ++i, at += kRangeEntry) {
    // The offset is compared with the old length before the subtraction, which could otherwise
    // wrap around and let a huge length pass.
    const ByteRange range = {GetNumber(table, at, 8), GetNumber(table, at + 8, 8)};
    // In order, apart, inside the old container: a length beyond it cannot be real.
    if (range.length == 0 || range.offset < end || range.offset > contents.oldLength ||
        range.length > contents.oldLength - range.offset) {
      return Reading::kDamaged;
    }
    end = range.offset + range.length;
    saved += range.length;
    contents.ranges.push_back(range);
  }
  contents.dataOffset = TableLength(anchors, ranges);
  // Table, old bytes and trailer must fill the file exactly, so a journal cut off among its old
  // bytes is found here, before the whole file is read for the checksum.
  if (contents.dataOffset + saved + kTrailerLength != size) return Reading::kDamaged;

  Bytes block(kBlock);
  // Covers everything but the checksum itself, so the length field of the trailer is included,
  // just as WriteJournal feeds it in.
  const std::optional<std::uint32_t> crc = CrcOf(*file, {0, size - 4}, block);
  Bytes trailer(kTrailerLength);
  const auto gotTrailer = file->ReadAt(size - kTrailerLength, trailer);
  if (!crc || !gotTrailer || *gotTrailer != trailer.size()) return Reading::kUnreadable;
  if (GetNumber(trailer, 0, 8) != size || GetNumber(trailer, 8, 4) != *crc) {
    return Reading::kDamaged;
  }
  return Reading::kValid;
}

enum class Belonging { kYes, kNo, kUnreadable };

// Whether the container is the one the journal was written for: a length the change can have
// left, and the anchors' bytes.
Belonging BelongsTo(const Contents& contents, files::InputFile& container) {
  // A change cut off may leave the container at either length or between them: growing from 2
  // slots to 3, anything from 1,733,632 to 2,600,448 bytes is accepted.
  const std::uint64_t size = container.Size();
  if (size < std::min(contents.oldLength, contents.newLength) ||
      size > std::max(contents.oldLength, contents.newLength)) {
    return Belonging::kNo;
  }
  Bytes block(kAnchorLength);
  for (const Anchor& anchor : contents.anchors) {
    const std::optional<std::uint32_t> crc = CrcOf(container, anchor.range, block);
    // A failed read proves nothing about identity, so it is not reported as a foreign journal.
    if (!crc) return Belonging::kUnreadable;
    if (*crc != anchor.crc) return Belonging::kNo;
  }
  return Belonging::kYes;
}

fs::path FolderOf(const fs::path& path) {
  // A bare file name has an empty parent path; its folder is the current one.
  const fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

Failure JournalFailure(FailureKind kind, const fs::path& journal) {
  return Failure{kind, -1, journal};
}

}  // namespace

fs::path JournalPathFor(const fs::path& container) {
  fs::path journal = container;
  // Appends to the whole name instead of replacing the extension: "disks.img" gets
  // "disks.img.journal".
  journal += ".journal";
  return journal;
}

std::vector<ByteRange> SavedRanges(std::uint64_t oldLength, std::uint64_t newLength,
                                   const std::vector<ByteRange>& written) {
  // Example: old length 100, new length 80, written {10, 20}, {25, 10} and {70, 10}. The cut adds
  // {80, 20}; the first two overlap and the last two touch, so {10, 25} and {70, 30} are saved.
  std::vector<ByteRange> clipped;
  for (const ByteRange& range : written) {
    // Writing at or past the old end destroys nothing, and an empty range would make ReadJournal
    // call the journal damaged.
    if (range.offset < oldLength && range.length > 0) {
      clipped.push_back({range.offset, std::min(range.length, oldLength - range.offset)});
    }
  }
  if (newLength < oldLength) clipped.push_back({newLength, oldLength - newLength});
  std::sort(clipped.begin(), clipped.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> saved;
  for (const ByteRange& range : clipped) {
    if (!saved.empty() && range.offset <= saved.back().offset + saved.back().length) {
      ByteRange& last = saved.back();
      // The larger end counts, because a range may lie wholly inside the one before: {20, 5} after
      // {10, 50} leaves it as it is.
      last.length = std::max(last.offset + last.length, range.offset + range.length) - last.offset;
    } else {
      saved.push_back(range);
    }
  }
  return saved;
}

// Uses the same range and anchor rules as WriteJournal, so it gives the exact size before anything
// is written. Overwriting the first of two slots takes 88 + 866,816 + 12 = 866,916 bytes.
std::uint64_t JournalLength(std::uint64_t oldLength, std::uint64_t newLength,
                            const std::vector<ByteRange>& written) {
  const std::vector<ByteRange> saved = SavedRanges(oldLength, newLength, written);
  const std::size_t anchors = AnchorRanges(oldLength, newLength, saved).size();
  return TableLength(anchors, saved.size()) + SavedBytes(saved) + kTrailerLength;
}

Failure WriteJournal(const fs::path& journal, files::InputFile& container, std::uint64_t newLength,
                     const std::vector<ByteRange>& written) {
  const std::uint64_t oldLength = container.Size();
  const std::vector<ByteRange> saved = SavedRanges(oldLength, newLength, written);
  Bytes block(kBlock);

  // The table is complete, with its anchors read, before the journal is created, so an unreadable
  // anchor fails without a journal having been made.
  Bytes table;
  table.insert(table.end(), kMagic.begin(), kMagic.end());
  PutNumber(table, oldLength, 8);
  PutNumber(table, newLength, 8);
  const std::vector<ByteRange> anchors = AnchorRanges(oldLength, newLength, saved);
  PutNumber(table, anchors.size(), 4);
  PutNumber(table, saved.size(), 4);
  for (const ByteRange& anchor : anchors) {
    const std::optional<std::uint32_t> crc = CrcOf(container, anchor, block);
    if (!crc) return Failure{FailureKind::kReadContainer};
    PutNumber(table, anchor.offset, 8);
    PutNumber(table, anchor.length, 8);
    PutNumber(table, *crc, 4);
  }
  for (const ByteRange& range : saved) {
    PutNumber(table, range.offset, 8);
    PutNumber(table, range.length, 8);
  }

  std::optional<files::OutputFile> out = files::CreateNew(journal, true);
  if (!out) return JournalFailure(FailureKind::kOpenJournal, journal);
  const auto writeFailure = [&] {
    return JournalFailure(out->OutOfSpace() ? FailureKind::kNoSpace : FailureKind::kWriteJournal,
                          journal);
  };
  // The checksum must take the bytes in the order they are written, since ReadJournal computes it
  // in one pass from the start of the file.
  std::uint32_t crc = Crc(0, table);
  if (!out->Write(table)) return writeFailure();
  for (const ByteRange& range : saved) {
    for (std::uint64_t done = 0; done < range.length;) {
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), range.length - done));
      const std::span<std::uint8_t> part(block.data(), n);
      const auto got = container.ReadAt(range.offset + done, part);
      if (!got) return Failure{FailureKind::kReadContainer};
      if (*got != n) return Failure{FailureKind::kContainerChanged};  // shortened meanwhile
      crc = Crc(crc, part);
      if (!out->Write(part)) return writeFailure();
      done += n;
    }
  }
  Bytes trailer;
  // Counts the trailer's own 12 bytes too, so that it equals the file's size.
  PutNumber(trailer, TableLength(anchors.size(), saved.size()) + SavedBytes(saved) + kTrailerLength,
            8);
  // Belongs between the two numbers: the length is checksummed, the checksum is not.
  crc = Crc(crc, trailer);
  PutNumber(trailer, crc, 4);
  if (!out->Write(trailer) || !out->Finish()) return writeFailure();
  // Without its name made durable, a power cut could take the journal and leave the change.
  if (!files::SyncFolder(FolderOf(journal))) {
    // A complete journal left here would make the next recovery treat a change that never began as
    // one cut off.
    files::RemoveFile(journal);
    return JournalFailure(FailureKind::kWriteJournal, journal);
  }
  return {};
}

Failure UndoFromJournal(const fs::path& journal, files::FileInPlace& out) {
  const Failure failed = JournalFailure(FailureKind::kUndoFailed, journal);
  Contents contents;
  // The whole journal is verified before the first byte goes into the container, so damaged bytes
  // are never written back.
  if (ReadJournal(journal, contents) != Reading::kValid) return failed;
  std::optional<files::InputFile> in = files::InputFile::Open(journal);
  if (!in) return failed;
  Bytes block(kBlock);
  // Runs on through the journal across all ranges, whose old bytes lie there without gaps, while
  // `done` starts again for each range.
  std::uint64_t from = contents.dataOffset;
  for (const ByteRange& range : contents.ranges) {
    for (std::uint64_t done = 0; done < range.length;) {
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), range.length - done));
      const std::span<std::uint8_t> part(block.data(), n);
      const auto got = in->ReadAt(from, part);
      if (!got || *got != n || !out.WriteAt(range.offset + done, part)) return failed;
      from += n;
      done += n;
    }
  }
  // The order matters: the journal is removed only once the old bytes and length are durable. If a
  // step before that fails, it stays, and a repeated undo simply writes the same bytes again.
  if (!out.Resize(contents.oldLength) || !out.Sync() || !files::RemoveFile(journal)) {
    return failed;
  }
  // The container is whole again; should the removal not survive a power cut, the journal
  // only undoes what it undid already.
  files::SyncFolder(FolderOf(journal));
  return {};
}

Failure RecoveryNote(const Recovery& recovery) {
  switch (recovery.kind) {
    case RecoveryKind::kUndone:
      // Reported as a Failure although the recovery succeeded; Change therefore returns the note
      // only for kForeign and kFailed.
      return Failure{FailureKind::kChangeUndone};
    case RecoveryKind::kForeign:
      return JournalFailure(FailureKind::kForeignJournal, recovery.journal);
    case RecoveryKind::kFailed:
      return JournalFailure(FailureKind::kUndoFailed, recovery.journal);
    case RecoveryKind::kNothing:
    case RecoveryKind::kDiscarded:
    case RecoveryKind::kBusy:
      break;
  }
  return {};
}

Recovery RecoverContainer(const fs::path& path, std::chrono::milliseconds patience) {
  // The journal stands beside the real file, so a link to the container must be followed before
  // its name is formed.
  const std::optional<fs::path> real = files::ResolveLinks(path);
  if (!real) return {};
  const fs::path journal = JournalPathFor(*real);
  // Without a journal the open takes no lock. RecoverLocked looks again once the lock is held, as
  // another changer may have finished and removed its journal in the meantime.
  if (files::KindOf(journal) != files::PathKind::kFile) return {};
  LockedContainer locked = LockForChange(*real, patience);
  if (!locked.lock) {
    if (locked.failure.kind == FailureKind::kBusy) return {RecoveryKind::kBusy, journal};
    return {};  // no container: nothing to put back
  }
  return RecoverLocked(*locked.lock);
}

Recovery RecoverLocked(ChangeLock& lock) {
  const fs::path journal = JournalPathFor(lock.Path());
  // Something else at the name (a folder) is no journal; the change in place will say so.
  if (files::KindOf(journal) != files::PathKind::kFile) return {};
  Contents contents;
  switch (ReadJournal(journal, contents)) {
    case Reading::kUnreadable:
      return {RecoveryKind::kFailed, journal};
    case Reading::kDamaged:
      // Cut off while it was written, so before the container was touched.
      if (!files::RemoveFile(journal)) return {RecoveryKind::kFailed, journal};
      files::SyncFolder(FolderOf(journal));
      return {RecoveryKind::kDiscarded, journal};
    case Reading::kValid:
      break;
  }
  files::InputFile& container = lock.Container();
  // BelongsTo judges by the container's size, which must be the present one and not one remembered
  // from earlier.
  if (!container.Refresh()) return {RecoveryKind::kFailed, journal};
  switch (BelongsTo(contents, container)) {
    case Belonging::kNo:
      // Undoing here would overwrite another container's data with these old bytes.
      return {RecoveryKind::kForeign, journal};
    case Belonging::kUnreadable:
      return {RecoveryKind::kFailed, journal};
    case Belonging::kYes:
      break;
  }
  std::optional<files::FileInPlace> out = files::FileInPlace::Open(container, lock.Path());
  // Runs from left to right: a Failure counts as true when something failed, and the refresh after
  // the undo lets the caller plan with the restored length.
  if (!out || UndoFromJournal(journal, *out) || !container.Refresh()) {
    return {RecoveryKind::kFailed, journal};
  }
  return {RecoveryKind::kUndone, journal};
}

}  // namespace vrx
