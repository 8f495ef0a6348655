// What a find read of a container, kept for the finds after it on the same listing: the first
// bytes of every disk and, of each FAT12 disk, the FAT and the folders the walk read, so that
// the next find reads none of them again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "container/layout.h"
#include "container/scan.h"
#include "diskimage/fat12_volume.h"

namespace diskimage {

class FindCache {
 public:
  // A FAT12 disk's ranges beyond these are read again by the next find: a damaged or hostile
  // disk whose folders run over its whole area cannot make the cache hold the container.
  static constexpr std::uint64_t kMostPerDisk = 64 * 1'024;
  static constexpr std::uint64_t kMostInAll = 64 * 1'024 * 1'024;

  // Forgets everything. Whoever keeps the cache for a listing clears it whenever the container
  // is listed again (a find also starts afresh when the container's stamp has changed).
  void Clear();

  // Whether it holds a whole listing, which the next find goes through instead of the file.
  bool Holds() const { return complete_; }
  // The bytes it holds, probes included.
  std::uint64_t Bytes() const { return probesBytes_ + rangeBytes_; }

  // ---- What FindInContainer keeps and takes back ----

  // The probe of the disk the listing describes next (the next position).
  void KeepProbe(vrx::ProbeSpan probe);
  // The bytes of `range` of the disk area of the disk at `position` as the walk fetched them:
  // all of the range, or fewer where the container ends inside it. Kept while the limits allow.
  void KeepRange(int position, fat12::ByteRange range, std::span<const std::uint8_t> bytes);
  // The listing ended as `scan` says. It is held for the next find when it was read to its end.
  void EndListing(const vrx::ScanResult& scan);

  // Valid while Holds().
  int Disks() const { return static_cast<int>(disks_.size()); }
  vrx::ProbeSpan Probe(int position) const { return disks_[Index(position)].probe; }
  const vrx::ScanResult& Scan() const { return scan_; }
  // Puts the kept bytes of `range` of the disk at `position` where `area` holds that range.
  enum class Kept {
    kNo,     // not kept: to be read
    kWhole,  // the range is in `area`
    kCut,    // the container ended inside the range: as far as it went, it is in `area`
  };
  Kept RestoreRange(int position, fat12::ByteRange range, std::span<std::uint8_t> area) const;

 private:
  // A range of a disk area; its trailing zero bytes (most of a root folder, the end of a FAT)
  // are not stored.
  struct Piece {
    fat12::ByteRange range;
    std::uint64_t length = 0;  // of the range, that the container held
    std::vector<std::uint8_t> bytes;
  };
  struct Disk {
    std::array<std::uint8_t, vrx::kProbeSize> probe;
    std::vector<Piece> pieces;
    std::uint64_t bytes = 0;
  };
  static std::size_t Index(int position) { return static_cast<std::size_t>(position); }

  std::vector<Disk> disks_;  // by position: each disk the listing described
  vrx::ScanResult scan_;
  bool complete_ = false;
  std::uint64_t probesBytes_ = 0;
  std::uint64_t rangeBytes_ = 0;
};

}  // namespace diskimage
