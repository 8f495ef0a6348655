// Where the fields of a slot header and of a boot sector lie, named once for the list line that
// reads them and the stamp that writes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "container/layout.h"

namespace diskimage {

// A text field: `length` bytes at `offset` of its area.
struct Field {
  std::size_t offset;
  int length;
};

constexpr bool FitsIn(Field field, std::uint64_t areaSize) {
  return field.length > 0 && field.offset + static_cast<std::size_t>(field.length) <= areaSize;
}

// The slot header, the first kHeaderSize bytes of a virtual disk.
namespace slot_header {
inline constexpr Field kKind{0, 4};         // +0    "SDOS" in a stamped header (never read)
inline constexpr Field kLabel{4, 32};       // +4    label field; a stamp puts the disk name first
inline constexpr Field kFlag{36, 1};        // +36   flag character
inline constexpr Field kSignature{75, 44};  // +75   signature text of a stamp
inline constexpr std::size_t kStampEnd = 119;  // +119  a stamp's text ends; zero bytes follow
static_assert(FitsIn(kLabel, vrx::kHeaderSize) && FitsIn(kFlag, vrx::kHeaderSize));
static_assert(kSignature.offset + kSignature.length == kStampEnd);
}  // namespace slot_header

// The boot sector, the first kBootSectorSize bytes of the disk image.
namespace boot_sector {
inline constexpr std::size_t kSdosFlags = 177;  // +177  bit 4 set: double-sided
inline constexpr std::uint8_t kDoubleSided = 0x10;
inline constexpr std::size_t kTrackCount = 178;       // +178  tracks, unsigned byte
inline constexpr std::size_t kSectorsPerTrack = 179;  // +179  sectors per track, unsigned byte
inline constexpr Field kSdosName{192, 10};            // +192  disk name
inline constexpr Field kSdosSignature{204, 4};        // +204  "SDOS"
inline constexpr Field kFatVolumeLabel{43, 10};       // +43   first 10 of the 11 characters
inline constexpr Field kFatType{54, 5};               // +54   "FAT12" of "FAT12   "
static_assert(FitsIn(kSdosName, vrx::kBootSectorSize) &&
              FitsIn(kSdosSignature, vrx::kBootSectorSize) &&
              FitsIn(kFatVolumeLabel, vrx::kBootSectorSize) &&
              FitsIn(kFatType, vrx::kBootSectorSize));
static_assert(kSectorsPerTrack < vrx::kBootSectorSize);

// The BIOS parameter block of a FAT boot sector, little-endian numbers.
namespace bpb {
inline constexpr std::size_t kJump = 0;                // +0   3 bytes: a jump over the block
inline constexpr Field kOemName{3, 8};                 // +3   the formatting system's name
inline constexpr std::size_t kBytesPerSector = 11;     // +11  16 bits
inline constexpr std::size_t kSectorsPerCluster = 13;  // +13  8 bits
inline constexpr std::size_t kReservedSectors = 14;    // +14  16 bits, the boot sector included
inline constexpr std::size_t kFatCount = 16;           // +16  8 bits
inline constexpr std::size_t kRootEntries = 17;        // +17  16 bits
inline constexpr std::size_t kSectorCount16 = 19;      // +19  16 bits; 0: see kSectorCount32
inline constexpr std::size_t kMedia = 21;              // +21  8 bits
inline constexpr std::size_t kSectorsPerFat = 22;      // +22  16 bits
inline constexpr std::size_t kSectorsPerTrack = 24;    // +24  16 bits
inline constexpr std::size_t kHeads = 26;              // +26  16 bits
inline constexpr std::size_t kHiddenSectors = 28;      // +28  32 bits
inline constexpr std::size_t kSectorCount32 = 32;      // +32  32 bits
inline constexpr std::size_t kDriveNumber = 36;        // +36  8 bits
inline constexpr std::size_t kExtendedSignature = 38;  // +38  8 bits: 0x29, the fields below
inline constexpr std::size_t kVolumeId = 39;           // +39  32 bits
inline constexpr Field kVolumeLabel{43, 11};           // +43  all 11 characters
inline constexpr Field kFileSystemType{54, 8};         // +54  "FAT12   "
inline constexpr std::size_t kBootCode = 62;           // +62  the boot code
inline constexpr std::size_t kEndSignature = 510;      // +510 0x55 0xAA
static_assert(kVolumeLabel.offset == kFatVolumeLabel.offset &&
              FitsIn(kVolumeLabel, vrx::kBootSectorSize));
static_assert(kFileSystemType.offset == kFatType.offset &&
              kFileSystemType.offset + kFileSystemType.length == kBootCode);
}  // namespace bpb
}  // namespace boot_sector

}  // namespace diskimage
