// The rollback journal of a change made in place, and the recovery of a change cut off.
#include "container/journal.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "container/byte_runs.h"
#include "container/layout.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagicStem = "VRXJRNL";
constexpr std::uint8_t kVersionOne = '1';  // anchors, no checksums
constexpr std::uint8_t kVersionTwo = '2';
constexpr std::uint64_t kMagicLength = 8;
constexpr std::uint64_t kHeaderLength = 32;
constexpr std::uint64_t kAnchorEntry = 20;
constexpr std::uint64_t kRangeEntry = 16;
constexpr std::uint64_t kCheckEntry = 4;
constexpr std::uint64_t kTrailerLength = 12;
constexpr std::uint32_t kMostAnchors = 2;
// Far more ranges than a change of kMaxDisks virtual disks can write or save: more means damage.
constexpr std::uint64_t kMostRanges = 4 * kMaxDisks + 4;
// A write cut off may leave one page of the cache torn, part old and part new.
constexpr std::uint64_t kPage = 4096;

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

std::uint64_t BlocksOf(std::uint64_t length) {
  return (length + kCheckBlock - 1) / kCheckBlock;
}

std::uint64_t TotalLength(const std::vector<ByteRange>& ranges) {
  std::uint64_t total = 0;
  for (const ByteRange& range : ranges) total += range.length;
  return total;
}

std::uint64_t CheckCount(const std::vector<ByteRange>& written) {
  std::uint64_t count = 0;
  for (const ByteRange& range : written) count += BlocksOf(range.length);
  return count;
}

struct Anchor {
  ByteRange range;
  std::uint32_t crc = 0;
};

// What a journal holds, but the old bytes themselves.
struct Contents {
  std::uint8_t version = kVersionTwo;
  std::uint64_t oldLength = 0;
  std::uint64_t newLength = 0;
  std::vector<Anchor> anchors;        // version 1
  std::vector<ByteRange> written;     // version 2
  std::vector<std::uint32_t> checks;  // version 2: for each block of `written`
  std::vector<ByteRange> saved;
  std::uint64_t dataOffset = 0;  // where the old bytes begin in the journal

  bool ChangesNothing() const { return written.empty() && saved.empty() && oldLength == newLength; }
};

// Reads [range) of `file` whole into `out`; false when it cannot.
template <typename File>
bool ReadWhole(File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  const auto got = file.ReadAt(offset, out);
  return got && *got == out.size();
}

// The CRC-32 of bytes [range) of `file`; nothing when they cannot be read whole.
template <typename File>
std::optional<std::uint32_t> CrcOf(File& file, ByteRange range, Bytes& block) {
  std::uint32_t crc = Crc(0, {});
  const bool read = EachPart(range.length, block.size(), [&](std::uint64_t done, std::uint64_t n) {
    const std::span<std::uint8_t> part(block.data(), static_cast<std::size_t>(n));
    if (!ReadWhole(file, range.offset + done, part)) return false;
    crc = Crc(crc, part);
    return true;
  });
  if (!read) return std::nullopt;
  return crc;
}

enum class Reading { kValid, kDamaged, kNotAJournal, kUnreadable };

// Reads the ranges table at `at` of `table`, checking that they are in order, apart, not empty
// and end by `end`.
bool TakeRanges(std::span<const std::uint8_t> table, std::size_t& at, std::uint64_t count,
                std::uint64_t end, std::vector<ByteRange>& ranges) {
  std::uint64_t after = 0;  // the end of the range before
  for (std::uint64_t i = 0; i < count; ++i, at += kRangeEntry) {
    const ByteRange range = {GetNumber(table, at, 8), GetNumber(table, at + 8, 8)};
    if (range.length == 0 || range.offset < after || range.offset > end ||
        range.length > end - range.offset) {
      return false;
    }
    after = range.offset + range.length;
    ranges.push_back(range);
  }
  return true;
}

// Reads and checks the journal open as `file` (its checksum over every byte).
Reading ReadJournal(files::InputFile& file, Contents& contents) {
  const std::uint64_t size = file.Size();
  Bytes header(std::min(size, kHeaderLength));
  if (!ReadWhole(file, 0, header)) return Reading::kUnreadable;
  // Ours, by its first bytes, or a beginning of them (a journal cut off as it was made).
  const std::size_t stem = std::min(header.size(), kMagicStem.size());
  if (!std::equal(kMagicStem.begin(), kMagicStem.begin() + static_cast<std::ptrdiff_t>(stem),
                  header.begin())) {
    return Reading::kNotAJournal;
  }
  if (header.size() <= kMagicStem.size()) return Reading::kDamaged;
  contents.version = header[kMagicStem.size()];
  // Another version's journal is not ours to read, nor to remove.
  if (contents.version != kVersionOne && contents.version != kVersionTwo) {
    return Reading::kNotAJournal;
  }
  if (size < kHeaderLength + kTrailerLength) return Reading::kDamaged;
  contents.oldLength = GetNumber(header, 8, 8);
  contents.newLength = GetNumber(header, 16, 8);
  const std::uint64_t first = GetNumber(header, 24, 4);  // anchors, or written ranges
  const std::uint64_t saved = GetNumber(header, 28, 4);
  const bool one = contents.version == kVersionOne;
  if ((one ? first > kMostAnchors : first > kMostRanges) || saved > kMostRanges) {
    return Reading::kDamaged;
  }
  const std::uint64_t tables =
      kHeaderLength + first * (one ? kAnchorEntry : kRangeEntry) + saved * kRangeEntry;
  if (tables + kTrailerLength > size) return Reading::kDamaged;
  Bytes table(tables - kHeaderLength);
  if (!ReadWhole(file, kHeaderLength, table)) return Reading::kUnreadable;
  std::size_t at = 0;
  if (one) {
    for (std::uint64_t i = 0; i < first; ++i, at += kAnchorEntry) {
      contents.anchors.push_back({{GetNumber(table, at, 8), GetNumber(table, at + 8, 8)},
                                  static_cast<std::uint32_t>(GetNumber(table, at + 16, 4))});
    }
  } else if (!TakeRanges(table, at, first, contents.newLength, contents.written)) {
    return Reading::kDamaged;
  }
  if (!TakeRanges(table, at, saved, contents.oldLength, contents.saved)) return Reading::kDamaged;
  const std::uint64_t checks = CheckCount(contents.written);
  if (checks > (size - tables) / kCheckEntry) return Reading::kDamaged;
  contents.dataOffset = tables + checks * kCheckEntry;
  if (contents.dataOffset + TotalLength(contents.saved) + kTrailerLength != size) {
    return Reading::kDamaged;
  }
  Bytes checkBytes(checks * kCheckEntry);
  if (!ReadWhole(file, tables, checkBytes)) return Reading::kUnreadable;
  for (std::uint64_t i = 0; i < checks; ++i) {
    contents.checks.push_back(static_cast<std::uint32_t>(GetNumber(checkBytes, i * 4, 4)));
  }

  Bytes block(kBlock);
  const std::optional<std::uint32_t> crc = CrcOf(file, {0, size - 4}, block);
  Bytes trailer(kTrailerLength);
  if (!crc || !ReadWhole(file, size - kTrailerLength, trailer)) return Reading::kUnreadable;
  if (GetNumber(trailer, 0, 8) != size || GetNumber(trailer, 8, 4) != *crc) {
    return Reading::kDamaged;
  }
  return Reading::kValid;
}

enum class Belonging { kYes, kNo, kUnreadable };

// The old bytes of [offset, offset + out.size()) as the journal has them: from its saved ranges
// below the old end, zeros beyond it (the container grown to its new length holds them there
// before the change writes).
bool OldBytes(const Contents& contents, files::InputFile& journal, std::uint64_t offset,
              std::span<std::uint8_t> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::uint64_t from = contents.dataOffset;
  for (const ByteRange& range : contents.saved) {
    const std::uint64_t start = std::max(range.offset, offset);
    const std::uint64_t end = std::min(range.offset + range.length, offset + out.size());
    if (start < end) {
      const auto part = out.subspan(static_cast<std::size_t>(start - offset),
                                    static_cast<std::size_t>(end - start));
      if (!ReadWhole(journal, from + (start - range.offset), part)) return false;
    }
    from += range.length;
  }
  // What lies below the old end but in no saved range cannot be told: no change writes there.
  return true;
}

// The blocks of each written range hold the old or the new bytes, but for one torn page.
Belonging WrittenBlocksMatch(const Contents& contents, files::InputFile& container,
                             files::InputFile& journal) {
  Bytes now(kCheckBlock);
  Bytes old(kCheckBlock);
  std::size_t check = 0;
  for (const ByteRange& range : contents.written) {
    // The pages that every torn block of the range meets so far.
    std::uint64_t firstPage = 0;
    std::uint64_t lastPage = UINT64_MAX;
    for (std::uint64_t done = 0; done < range.length; done += kCheckBlock, ++check) {
      const std::uint64_t at = range.offset + done;
      const auto n = static_cast<std::size_t>(std::min(kCheckBlock, range.length - done));
      const std::span<std::uint8_t> block(now.data(), n);
      if (!ReadWhole(container, at, block)) return Belonging::kUnreadable;
      if (Crc(0, block) == contents.checks[check]) continue;
      const std::span<std::uint8_t> before(old.data(), n);
      if (!OldBytes(contents, journal, at, before)) return Belonging::kUnreadable;
      if (std::equal(block.begin(), block.end(), before.begin())) continue;
      firstPage = std::max(firstPage, at / kPage);
      lastPage = std::min(lastPage, (at + n - 1) / kPage);
      if (firstPage > lastPage) return Belonging::kNo;
    }
  }
  return Belonging::kYes;
}

// Every saved range holds its old bytes.
Belonging SavedRangesAreOld(const Contents& contents, files::InputFile& container,
                            files::InputFile& journal) {
  Bytes now(kBlock);
  Bytes old(kBlock);
  std::uint64_t from = contents.dataOffset;
  Belonging belonging = Belonging::kYes;
  for (const ByteRange& range : contents.saved) {
    EachPart(range.length, kBlock, [&](std::uint64_t done, std::uint64_t length) {
      const auto n = static_cast<std::size_t>(length);
      if (!ReadWhole(container, range.offset + done, std::span(now.data(), n)) ||
          !ReadWhole(journal, from + done, std::span(old.data(), n))) {
        belonging = Belonging::kUnreadable;
      } else if (std::memcmp(now.data(), old.data(), n) != 0) {
        belonging = Belonging::kNo;
      }
      return belonging == Belonging::kYes;
    });
    if (belonging != Belonging::kYes) return belonging;
    from += range.length;
  }
  return Belonging::kYes;
}

// A journal of the earlier version: the container has one of its lengths, and the anchors' bytes.
Belonging AnchorsMatch(const Contents& contents, files::InputFile& container) {
  const std::uint64_t size = container.Size();
  if (size != contents.newLength && size != contents.oldLength) return Belonging::kNo;
  Bytes block(64 << 10);
  for (const Anchor& anchor : contents.anchors) {
    const std::optional<std::uint32_t> crc = CrcOf(container, anchor.range, block);
    if (!crc) return Belonging::kUnreadable;
    if (*crc != anchor.crc) return Belonging::kNo;
  }
  return Belonging::kYes;
}

// Whether the journal proves that it belongs to the container in front of it.
Belonging BelongsTo(const Contents& contents, files::InputFile& container,
                    files::InputFile& journal) {
  if (contents.ChangesNothing()) return Belonging::kNo;
  if (contents.version == kVersionOne) return AnchorsMatch(contents, container);
  const std::uint64_t size = container.Size();
  if (size == contents.newLength) return WrittenBlocksMatch(contents, container, journal);
  if (size == contents.oldLength) return SavedRangesAreOld(contents, container, journal);
  return Belonging::kNo;
}

// Whether the file at a journal's name may be this program's own (see RecoverLocked). Those
// who may write the container itself gain nothing by writing its journal: a file system that
// gives every file one mode (exFAT or FAT through FUSE, mounted for all) loses no recovery.
bool MayBeOurs(const files::Ownership& file, const files::Ownership& container,
               files::FileSystemFamily family) {
  if (!file.regular) return false;
  if (!file.known || family == files::FileSystemFamily::kFat) return true;
  if (file.user != container.user && file.user != files::ThisUser()) return false;
  constexpr std::uint32_t kGroupWrites = 0020;
  constexpr std::uint32_t kOthersWrite = 0002;
  const bool othersWriteIt = (container.mode & kOthersWrite) != 0;
  if ((file.mode & kOthersWrite) != 0 && !othersWriteIt) return false;
  const bool groupWritesIt =
      othersWriteIt || ((container.mode & kGroupWrites) != 0 && file.group == container.group);
  return (file.mode & kGroupWrites) == 0 || groupWritesIt;
}

Failure JournalFailure(FailureKind kind, const fs::path& journal) {
  return Failure{kind, -1, journal};
}

// The order of the outcomes: the one told is the one that weighs most.
int Weight(RecoveryKind kind) {
  switch (kind) {
    case RecoveryKind::kNothing:
      return 0;
    case RecoveryKind::kDiscarded:
      return 1;
    case RecoveryKind::kUndone:
      return 2;
    case RecoveryKind::kBusy:
      return 3;
    case RecoveryKind::kNoLock:
      return 4;
    case RecoveryKind::kFailed:
      return 5;
  }
  return 0;
}

void Note(Recovery& recovery, RecoveryKind kind, const fs::path& journal) {
  if (Weight(kind) > Weight(recovery.kind)) {
    recovery.kind = kind;
    recovery.journal = journal;
  }
}

// Whether anything stands at one of the journal's names.
bool AnyJournalName(const fs::path& container) {
  const std::vector<fs::path> names = JournalNames(container);
  return std::any_of(names.begin(), names.end(),
                     [](const fs::path& name) { return files::OwnershipOf(name).has_value(); });
}

// Deals with the file at one journal name, found to be possibly ours, under the lock.
void RecoverOne(ChangeLock& lock, const fs::path& journal, Recovery& recovery) {
  std::optional<files::InputFile> file = files::InputFile::Open(journal);
  if (!file) return Note(recovery, RecoveryKind::kFailed, journal);
  Contents contents;
  switch (ReadJournal(*file, contents)) {
    case Reading::kUnreadable:
      return Note(recovery, RecoveryKind::kFailed, journal);
    case Reading::kNotAJournal:
      recovery.ignored.push_back(JournalFailure(FailureKind::kForeignJournal, journal));
      return;
    case Reading::kDamaged:
      // Cut off while it was written, so before the container was touched.
      file.reset();
      if (!files::RemoveFile(journal)) return Note(recovery, RecoveryKind::kFailed, journal);
      files::SyncFolder(FolderOf(journal));
      return Note(recovery, RecoveryKind::kDiscarded, journal);
    case Reading::kValid:
      break;
  }
  files::InputFile& container = lock.Container();
  if (!container.Refresh()) return Note(recovery, RecoveryKind::kFailed, journal);
  switch (BelongsTo(contents, container, *file)) {
    case Belonging::kNo:
      recovery.ignored.push_back(JournalFailure(FailureKind::kForeignJournal, journal));
      return;
    case Belonging::kUnreadable:
      return Note(recovery, RecoveryKind::kFailed, journal);
    case Belonging::kYes:
      break;
  }
  file.reset();
  std::optional<files::FileInPlace> out = files::FileInPlace::Open(container, lock.Path());
  if (!out || UndoFromJournal(journal, *out) || !container.Refresh()) {
    return Note(recovery, RecoveryKind::kFailed, journal);
  }
  Note(recovery, RecoveryKind::kUndone, journal);
}

// The files at the journal's names that may be ours; the others go to `recovery.ignored`.
std::vector<fs::path> PossiblyOurs(const fs::path& container, Recovery& recovery) {
  const std::optional<files::Ownership> owner = files::OwnershipOf(container);
  const files::FileSystemFamily family = files::FileSystemOf(container);
  std::vector<fs::path> ours;
  for (const fs::path& name : JournalNames(container)) {
    const std::optional<files::Ownership> there = files::OwnershipOf(name);
    if (!there) continue;
    if (owner && MayBeOurs(*there, *owner, family)) {
      ours.push_back(name);
    } else {
      recovery.ignored.push_back(JournalFailure(FailureKind::kUntrustedJournal, name));
    }
  }
  return ours;
}

}  // namespace

std::vector<fs::path> JournalNames(const fs::path& container) {
  std::vector<fs::path> names;
  for (int alternative = 0; alternative < kJournalNames; ++alternative) {
    const fs::path name = JournalPathFor(container, alternative);
    names.push_back(files::KindOf(name) == files::PathKind::kNameTooLong
                        ? ShortJournalPathFor(container, alternative)
                        : name);
  }
  return names;
}

std::vector<ByteRange> WrittenRanges(std::vector<ByteRange> written) {
  std::erase_if(written, [](const ByteRange& range) { return range.length == 0; });
  std::sort(written.begin(), written.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> joined;
  for (const ByteRange& range : written) {
    if (!joined.empty() && range.offset <= joined.back().offset + joined.back().length) {
      ByteRange& last = joined.back();
      last.length = std::max(last.offset + last.length, range.offset + range.length) - last.offset;
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

std::vector<ByteRange> SavedRanges(std::uint64_t oldLength, std::uint64_t newLength,
                                   const std::vector<ByteRange>& written) {
  std::vector<ByteRange> clipped;
  for (const ByteRange& range : written) {
    if (range.offset < oldLength && range.length > 0) {
      clipped.push_back({range.offset, std::min(range.length, oldLength - range.offset)});
    }
  }
  if (newLength < oldLength) clipped.push_back({newLength, oldLength - newLength});
  return WrittenRanges(std::move(clipped));
}

std::uint64_t JournalLength(std::uint64_t oldLength, std::uint64_t newLength,
                            const std::vector<ByteRange>& written) {
  const std::vector<ByteRange> ranges = WrittenRanges(written);
  const std::vector<ByteRange> saved = SavedRanges(oldLength, newLength, ranges);
  return kHeaderLength + (ranges.size() + saved.size()) * kRangeEntry +
         CheckCount(ranges) * kCheckEntry + TotalLength(saved) + kTrailerLength;
}

BlockChecks::BlockChecks(std::vector<ByteRange> ranges)
    : ranges_(std::move(ranges)), crc_(Crc(0, {})) {}

void BlockChecks::Add(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && range_ < ranges_.size()) {
    const std::uint64_t length = ranges_[range_].length;
    const std::uint64_t blockEnd = std::min(length, (inRange_ / kCheckBlock + 1) * kCheckBlock);
    const auto n =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), blockEnd - inRange_));
    crc_ = Crc(crc_, bytes.first(n));
    bytes = bytes.subspan(n);
    inRange_ += n;
    if (inRange_ == blockEnd) {
      checks_.push_back(crc_);
      crc_ = Crc(0, {});
      if (inRange_ == length) {
        ++range_;
        inRange_ = 0;
      }
    }
  }
}

Failure WriteJournal(const fs::path& journal, files::InputFile& container, std::uint64_t newLength,
                     const std::vector<ByteRange>& written,
                     const std::vector<std::uint32_t>& checks) {
  const std::uint64_t oldLength = container.Size();
  const std::vector<ByteRange> saved = SavedRanges(oldLength, newLength, written);
  Bytes block(kBlock);

  Bytes table(kMagicStem.begin(), kMagicStem.end());
  table.push_back(kVersionTwo);
  PutNumber(table, oldLength, 8);
  PutNumber(table, newLength, 8);
  PutNumber(table, written.size(), 4);
  PutNumber(table, saved.size(), 4);
  for (const std::vector<ByteRange>* ranges : {&written, &saved}) {
    for (const ByteRange& range : *ranges) {
      PutNumber(table, range.offset, 8);
      PutNumber(table, range.length, 8);
    }
  }
  for (const std::uint32_t check : checks) PutNumber(table, check, 4);

  std::optional<files::OutputFile> out = files::CreateNew(journal, true);
  if (!out) return JournalFailure(FailureKind::kOpenJournal, journal);
  // Root changing a user's container leaves a journal that user's next open trusts.
  out->TakeOwnerOf(container);
  const auto writeFailure = [&] {
    return JournalFailure(out->OutOfSpace() ? FailureKind::kNoSpace : FailureKind::kWriteJournal,
                          journal);
  };
  std::uint32_t crc = Crc(0, table);
  if (!out->Write(table)) return writeFailure();
  Failure failure;
  for (const ByteRange& range : saved) {
    EachPart(range.length, block.size(), [&](std::uint64_t done, std::uint64_t n) {
      const std::span<std::uint8_t> part(block.data(), static_cast<std::size_t>(n));
      const auto got = container.ReadAt(range.offset + done, part);
      if (!got) {
        failure = Failure{FailureKind::kReadContainer};
      } else if (*got != n) {
        failure = Failure{FailureKind::kContainerChanged};  // shortened meanwhile
      } else {
        crc = Crc(crc, part);
        if (!out->Write(part)) failure = writeFailure();
      }
      return !failure;
    });
    if (failure) return failure;
  }
  Bytes trailer;
  PutNumber(trailer, table.size() + TotalLength(saved) + kTrailerLength, 8);
  crc = Crc(crc, trailer);
  PutNumber(trailer, crc, 4);
  if (!out->Write(trailer) || !out->Finish()) return writeFailure();
  // Without its name made durable, a power cut could take the journal and leave the change.
  if (!files::SyncFolder(FolderOf(journal))) {
    files::RemoveFile(journal);
    return JournalFailure(FailureKind::kWriteJournal, journal);
  }
  return {};
}

Failure UndoFromJournal(const fs::path& journal, files::FileInPlace& out) {
  const Failure failed = JournalFailure(FailureKind::kUndoFailed, journal);
  std::optional<files::InputFile> in = files::InputFile::Open(journal);
  Contents contents;
  if (!in || ReadJournal(*in, contents) != Reading::kValid) return failed;
  Bytes block(kBlock);
  std::uint64_t from = contents.dataOffset;
  for (const ByteRange& range : contents.saved) {
    const bool back =
        EachPart(range.length, block.size(), [&](std::uint64_t done, std::uint64_t n) {
          const std::span<std::uint8_t> part(block.data(), static_cast<std::size_t>(n));
          return ReadWhole(*in, from + done, part) && out.WriteAt(range.offset + done, part);
        });
    if (!back) return failed;
    from += range.length;
  }
  in.reset();
  // Some file systems refuse to truncate a file to the length it has (a FUSE FAT driver).
  const std::optional<std::uint64_t> length = out.Size();
  if (!length || (*length != contents.oldLength && !out.Resize(contents.oldLength)) ||
      !out.Sync() || !files::RemoveFile(journal)) {
    return failed;
  }
  // The container is whole again; should the removal not survive a power cut, the journal
  // only undoes what it undid already.
  files::SyncFolder(FolderOf(journal));
  return {};
}

Failure RecoveryRefusal(const Recovery& recovery) {
  switch (recovery.kind) {
    case RecoveryKind::kFailed:
      return JournalFailure(FailureKind::kUndoFailed, recovery.journal);
    case RecoveryKind::kNoLock:
      return JournalFailure(FailureKind::kJournalWaits, recovery.journal);
    case RecoveryKind::kNothing:
    case RecoveryKind::kUndone:
    case RecoveryKind::kDiscarded:
    case RecoveryKind::kBusy:
      break;
  }
  return {};
}

Recovery RecoverContainer(const fs::path& path, std::chrono::milliseconds patience) {
  // A link another user put in a shared folder is not followed to a file to change.
  const std::optional<fs::path> real = files::ResolveLinks(path);
  if (!real || !AnyJournalName(*real)) return {};
  Recovery recovery;
  const std::vector<fs::path> ours = PossiblyOurs(*real, recovery);
  if (ours.empty()) return recovery;
  LockedContainer locked = LockForChange(*real, patience);
  if (locked.lock) return RecoverLocked(*locked.lock);
  switch (locked.failure.kind) {
    case FailureKind::kBusy:
      Note(recovery, RecoveryKind::kBusy, ours.front());
      break;
    case FailureKind::kReadOnlyContainer:
      // This user may not write the container, so cannot undo the change either.
      Note(recovery, RecoveryKind::kFailed, ours.front());
      break;
    default:
      return {};  // no container: nothing to put back
  }
  return recovery;
}

Recovery RecoverLocked(ChangeLock& lock) {
  Recovery recovery;
  for (const fs::path& journal : PossiblyOurs(lock.Path(), recovery)) {
    if (!lock.Held()) {
      Note(recovery, RecoveryKind::kNoLock, journal);
    } else {
      RecoverOne(lock, journal, recovery);
    }
  }
  return recovery;
}

bool ChangeInPlaceUnderWay(const files::InputFile& container, const fs::path& path) {
  return AnyJournalName(path) && container.LockedElsewhere();
}

}  // namespace vrx
