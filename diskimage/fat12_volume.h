// The layout of a FAT12 disk, from the parameters of its boot sector, checked against the disk
// area it lies in: where the FAT, the root folder and each cluster are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "diskimage/fat12_problem.h"

namespace diskimage::fat12 {

// A part of the disk area: `length` bytes from `offset`.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t End() const { return offset + length; }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The largest cluster number a 12-bit FAT gives to data: 0xFF7 marks a bad cluster, 0xFF8 and
// up the end of a chain.
inline constexpr std::uint32_t kMaxClusterCount = 4'084;
inline constexpr std::uint16_t kBadCluster = 0xFF7;
inline constexpr std::uint16_t kEndOfChain = 0xFF8;      // and above
inline constexpr std::uint16_t kEndOfChainMark = 0xFFF;  // the mark a writer puts

struct Volume {
  std::uint32_t bytesPerSector = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t reservedSectors = 0;
  std::uint32_t fatCount = 0;
  std::uint32_t rootEntries = 0;
  std::uint32_t sectorCount = 0;
  std::uint32_t sectorsPerFat = 0;
  std::uint8_t media = 0;
  std::array<std::uint8_t, 11> bootLabel{};  // the boot sector's volume label, raw

  ByteRange fat;         // the first FAT, the one that is read
  ByteRange rootFolder;  // rootEntries entries of 32 bytes
  std::uint64_t dataOffset = 0;
  std::uint32_t clusterSize = 0;
  std::uint32_t clusterCount = 0;  // data clusters, numbered 2 to clusterCount + 1
  std::uint64_t areaSize = 0;      // the disk area the layout was checked against

  // The FAT and the root folder, with whatever lies between them (the other FATs): one read
  // brings in everything a listing needs but the subfolders.
  ByteRange Metadata() const { return {fat.offset, rootFolder.End() - fat.offset}; }
  bool IsCluster(std::uint32_t cluster) const { return cluster >= 2 && cluster < clusterCount + 2; }
  // Where the data cluster lies; it may lie beyond the disk area (InArea says).
  ByteRange Cluster(std::uint32_t cluster) const {
    return {dataOffset + std::uint64_t{cluster - 2} * clusterSize, clusterSize};
  }
  bool InArea(ByteRange range) const { return range.End() <= areaSize; }
};

struct VolumeResult {
  std::optional<Volume> volume;      // nothing when the boot sector cannot be that of a FAT12 disk
  Problem problem = Problem::kNone;  // why not
};

// The layout of the FAT12 disk whose disk area is `area`: reads only its first 512 bytes (the
// boot sector), and checks every number against each other and against area.size(). The FAT
// and the root folder lie inside the area; data clusters may lie beyond it.
VolumeResult ReadVolume(std::span<const std::uint8_t> area);
// The same from the boot sector alone, of a disk area `areaSize` bytes long.
VolumeResult ReadVolume(std::span<const std::uint8_t> bootSector, std::uint64_t areaSize);

// The next cluster after `cluster` in the 12-bit FAT `fat`; `cluster` must have an entry there
// (Volume::IsCluster, or 0 and 1).
std::uint16_t NextCluster(std::span<const std::uint8_t> fat, std::uint32_t cluster);

// Sets the entry of `cluster` in the 12-bit FAT `fat` to `next` (12 bits), leaving the half
// byte it shares with its neighbour; `cluster` must have an entry there.
void SetNextCluster(std::span<std::uint8_t> fat, std::uint32_t cluster, std::uint16_t next);

}  // namespace diskimage::fat12
