// What a virtual disk holds (SDOS, FAT12 or unknown), from the first bytes of its slot, and the
// list line that describes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "container/layout.h"

namespace diskimage {

enum class DiskKind { kSdos, kFat12, kUnknown };

// The label the list shows for a disk that is neither SDOS nor FAT12 (32 characters).
inline constexpr std::string_view kUnknownDiskText = "< unknown disk - need format? > ";

// The columns of one list line (Windows-1250 text), and the length of the disk image.
struct DiskDescription {
  DiskKind kind = DiskKind::kUnknown;
  std::string name;      // 10 characters
  std::string label;     // 32 characters
  std::string geometry;  // "80x09"; wider for 100 tracks or sectors and more
  std::string flag;      // 1 character
  std::string kindText;  // " ", "SS" or "FAT12"
  std::uint64_t imageSize = vrx::kDataSize;
  friend bool operator==(const DiskDescription&, const DiskDescription&) = default;
};

// Identifies the virtual disk whose slot header and boot sector are in `probe` (probe bytes
// 0-511 the header, 512-1023 the boot sector). SDOS is tried first, then FAT12.
DiskDescription IdentifyDisk(vrx::ProbeSpan probe,
                             std::string_view unknownDiskText = kUnknownDiskText);

// The fixed-width list line of the virtual disk at `position`.
std::string ListLine(int position, const DiskDescription& disk);

}  // namespace diskimage
