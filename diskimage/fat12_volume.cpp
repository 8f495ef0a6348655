// The layout of a FAT12 disk from its boot sector, every number checked before use.
#include "diskimage/fat12_volume.h"

#include <algorithm>

#include "container/layout.h"
#include "diskimage/disk_fields.h"
#include "diskimage/fat12_bytes.h"

namespace diskimage::fat12 {
namespace {

namespace bpb = boot_sector::bpb;

constexpr std::uint32_t kEntryBytes = 32;
constexpr std::uint32_t kMaxClusterBytes = 32 * 1'024;

// A power of two has a single bit set, so clearing its lowest bit with n - 1 leaves nothing. Zero
// would pass that test too and is ruled out first.
bool PowerOfTwo(std::uint32_t n) {
  return n != 0 && (n & (n - 1)) == 0;
}

VolumeResult Refused(Problem problem) {
  return {std::nullopt, problem};
}

}  // namespace

VolumeResult ReadVolume(std::span<const std::uint8_t> area) {
  return ReadVolume(area.first(std::min<std::size_t>(area.size(), vrx::kBootSectorSize)),
                    area.size());
}

VolumeResult ReadVolume(std::span<const std::uint8_t> bootSector, std::uint64_t areaSize) {
  // An area shorter than a boot sector reaches this overload as a short span, and is refused here
  // before a field is read from it.
  if (bootSector.size() < vrx::kBootSectorSize || areaSize < vrx::kBootSectorSize) {
    return Refused(Problem::kNoBootSector);
  }
  const std::span<const std::uint8_t> area = bootSector;
  Volume v;
  v.areaSize = areaSize;
  v.bytesPerSector = Read16(area, bpb::kBytesPerSector);
  v.sectorsPerCluster = area[bpb::kSectorsPerCluster];
  v.reservedSectors = Read16(area, bpb::kReservedSectors);
  v.fatCount = area[bpb::kFatCount];
  v.rootEntries = Read16(area, bpb::kRootEntries);
  v.sectorCount = Read16(area, bpb::kSectorCount16);
  // A 16-bit count of zero means that the 32-bit field holds the count.
  if (v.sectorCount == 0) v.sectorCount = Read32(area, bpb::kSectorCount32);
  v.media = area[bpb::kMedia];
  v.sectorsPerFat = Read16(area, bpb::kSectorsPerFat);
  std::copy_n(area.begin() + bpb::kVolumeLabel.offset, v.bootLabel.size(), v.bootLabel.begin());

  const std::uint32_t sector = v.bytesPerSector;
  if (sector < 512 || sector > 4'096 || !PowerOfTwo(sector)) return Refused(Problem::kSectorSize);
  // The sector size is checked by now, so the product fits 32 bits. Refusing zero sectors per
  // cluster also keeps the division below from dividing by zero.
  if (!PowerOfTwo(v.sectorsPerCluster) || sector * v.sectorsPerCluster > kMaxClusterBytes) {
    return Refused(Problem::kClusterSize);
  }
  if (v.reservedSectors == 0) return Refused(Problem::kReservedSectors);
  if (v.fatCount == 0) return Refused(Problem::kFatCount);
  if (v.rootEntries == 0) return Refused(Problem::kRootEntries);
  if (v.sectorsPerFat == 0) return Refused(Problem::kFatTooSmall);

  // All in 64 bits: none of these can overflow from 16- and 32-bit fields.
  const std::uint64_t rootSectors =
      (std::uint64_t{v.rootEntries} * kEntryBytes + sector - 1) / sector;
  const std::uint64_t fatSectors = std::uint64_t{v.fatCount} * v.sectorsPerFat;
  // With 512-byte sectors, 1 reserved sector, two FATs of 9 and 224 root entries (14 sectors),
  // data starts at sector 33; of 2880 sectors, 2847 are left for clusters.
  const std::uint64_t dataSector = v.reservedSectors + fatSectors + rootSectors;
  // Past this check the subtraction below cannot wrap around.
  if (v.sectorCount <= dataSector) return Refused(Problem::kSectorCount);
  const std::uint64_t clusters = (v.sectorCount - dataSector) / v.sectorsPerCluster;
  if (clusters == 0 || clusters > kMaxClusterCount) return Refused(Problem::kClusterCount);
  // Entries 0 and 1 are reserved; each entry takes a byte and a half.
  const std::uint64_t fatBytes = std::uint64_t{v.sectorsPerFat} * sector;
  // 9 sectors of 512 bytes hold 4608 * 2 / 3 = 3072 entries, enough for 2847 clusters and the two
  // reserved entries.
  if (fatBytes * 2 / 3 < clusters + 2) return Refused(Problem::kFatTooSmall);

  v.fat = {std::uint64_t{v.reservedSectors} * sector, fatBytes};
  v.rootFolder = {(v.reservedSectors + fatSectors) * sector,
                  std::uint64_t{v.rootEntries} * kEntryBytes};
  // The FATs all lie before the root folder, so this one check covers them as well.
  if (!v.InArea(v.rootFolder)) return Refused(Problem::kMetadataOutside);
  v.dataOffset = dataSector * sector;
  v.clusterSize = sector * v.sectorsPerCluster;
  v.clusterCount = static_cast<std::uint32_t>(clusters);
  return {v, Problem::kNone};
}

std::uint16_t NextCluster(std::span<const std::uint8_t> fat, std::uint32_t cluster) {
  // Two entries share three bytes: cluster 2 starts at byte 3 and cluster 3 at byte 4. An even
  // cluster takes the low 12 bits of the pair read there, an odd one the high 12.
  const std::size_t at = std::size_t{cluster} + cluster / 2;
  if (at + 1 >= fat.size()) return 0;  // no entry: reads as free, which ends any chain as damaged
  const std::uint16_t pair = Read16(fat, at);
  return static_cast<std::uint16_t>(cluster % 2 == 0 ? pair & 0x0FFF : pair >> 4);
}

void SetNextCluster(std::span<std::uint8_t> fat, std::uint32_t cluster, std::uint16_t next) {
  const std::size_t at = std::size_t{cluster} + cluster / 2;
  const std::uint16_t pair = Read16(fat, at);
  // With the pair 0xABCD and `next` 0x123, an even cluster gives 0xA123 and an odd one 0x123D: the
  // neighbour's half byte (A or D) stays.
  Write16(fat, at,
          static_cast<std::uint16_t>(cluster % 2 == 0 ? (pair & 0xF000) | (next & 0x0FFF)
                                                      : (pair & 0x000F) | (next << 4)));
}

}  // namespace diskimage::fat12
