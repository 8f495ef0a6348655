// What a find read of a container, kept for the next find on the same listing.
#include "diskimage/find_cache.h"

#include <algorithm>

namespace diskimage {

void FindCache::Clear() {
  disks_.clear();
  // clear() alone keeps the vector's capacity; this asks for that memory to be given back too.
  disks_.shrink_to_fit();
  scan_ = {};
  complete_ = false;
  probesBytes_ = 0;
  rangeBytes_ = 0;
}

// Appending gives the disk its position, so its probe must be kept before KeepRange can store
// anything for it.
void FindCache::KeepProbe(vrx::ProbeSpan probe) {
  Disk& disk = disks_.emplace_back();
  std::ranges::copy(probe, disk.probe.begin());
  probesBytes_ += vrx::kProbeSize;
}

void FindCache::KeepRange(int position, fat12::ByteRange range,
                          std::span<const std::uint8_t> bytes) {
  if (position < 0 || Index(position) >= disks_.size()) return;
  Disk& disk = disks_[Index(position)];
  const auto kept = std::ranges::find(disk.pieces, range, &Piece::range);
  if (kept != disk.pieces.end()) return;
  bytes = bytes.first(std::min<std::uint64_t>(bytes.size(), range.length));
  // Searching from the back finds the last non-zero byte: for 5 0 7 0 0 three bytes are stored,
  // for all zeros none.
  const auto end =
      std::find_if(bytes.rbegin(), bytes.rend(), [](std::uint8_t b) { return b != 0; });
  const auto stored = static_cast<std::size_t>(bytes.rend() - end);
  if (disk.bytes + stored > kMostPerDisk || rangeBytes_ + stored > kMostInAll) return;
  // The length before trimming goes in as well, so that RestoreRange can tell dropped zeros from
  // bytes the container never held.
  disk.pieces.push_back(
      {range, bytes.size(), {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(stored)}});
  disk.bytes += stored;
  rangeBytes_ += stored;
}

void FindCache::EndListing(const vrx::ScanResult& scan) {
  scan_ = scan;
  // A listing cut by a failed read is read again: the card may have been pulled for a moment.
  complete_ =
      scan.opened && (!scan.listing || scan.listing.kind == vrx::FailureKind::kTooManyDisks);
}

FindCache::Kept FindCache::RestoreRange(int position, fat12::ByteRange range,
                                        std::span<std::uint8_t> area) const {
  if (position < 0 || Index(position) >= disks_.size() || range.End() > area.size()) {
    return Kept::kNo;
  }
  const Disk& disk = disks_[Index(position)];
  const auto kept = std::ranges::find(disk.pieces, range, &Piece::range);
  if (kept == disk.pieces.end()) return Kept::kNo;
  // KeepRange limits the length to that of the range, so the check of range.End() covers this
  // subspan.
  const auto into = area.subspan(range.offset, kept->length);
  std::ranges::copy(kept->bytes, into.begin());
  // The trimmed zeros are written out, since `area` may hold other bytes there; with 300 of 512
  // bytes held, the last 212 stay untouched and the answer is kCut.
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(kept->bytes.size()), into.end(),
            std::uint8_t{0});
  return kept->length == range.length ? Kept::kWhole : Kept::kCut;
}

}  // namespace diskimage
