// A new, empty 720 KB FAT12 disk.
#include "diskimage/fat12_format.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "container/working_buffer.h"
#include "diskimage/disk_fields.h"
#include "diskimage/fat12_bytes.h"
#include "diskimage/fat12_volume.h"
#include "diskimage/image_reader.h"

namespace diskimage::fat12 {
namespace {

namespace bpb = boot_sector::bpb;

// The parameters mkfs.fat gives a 720 KB floppy.
constexpr std::uint16_t kBytesPerSector = 512;
constexpr std::uint8_t kSectorsPerCluster = 2;
constexpr std::uint16_t kReservedSectors = 1;
constexpr std::uint8_t kFatCount = 2;
constexpr std::uint16_t kRootEntries = 112;
constexpr std::uint16_t kSectorCount = 1'440;
constexpr std::uint8_t kMedia = 0xF9;
constexpr std::uint16_t kSectorsPerFat = 3;
constexpr std::uint16_t kSectorsPerTrack = 9;
constexpr std::uint16_t kHeads = 2;
constexpr std::uint8_t kDriveNumber = 0x00;  // the first floppy drive
constexpr std::uint8_t kExtendedSignature = 0x29;
static_assert(std::uint64_t{kSectorCount} * kBytesPerSector == kFloppy720Size);
static_assert(std::uint64_t{kSectorsPerTrack} * kHeads * 80 == kSectorCount);

constexpr std::string_view kOemName = "VREKTOOL";
constexpr std::string_view kFileSystemType = "FAT12   ";
static_assert(kOemName.size() == bpb::kOemName.length);
static_assert(kFileSystemType.size() == bpb::kFileSystemType.length);

// The jump at +0 over the parameters to the boot code at +62 (0x3E).
constexpr std::array<std::uint8_t, 3> kJump = {0xEB, 0x3C, 0x90};
static_assert(2 + kJump[1] == bpb::kBootCode);

// The boot code, loaded by the BIOS at 0000:7C00, shows the message that follows it with the
// BIOS's teletype output, waits for a key and asks the BIOS to try the next boot device. It
// reads the message through DS = 0 and its address in that segment, and jumps only by relative
// distances, so that it runs whether the BIOS enters it as 0000:7C3E or as 07C0:003E.
constexpr std::uint16_t kMessageAddress = 0x7C5C;  // 0x7C00 + 92, where the message begins
constexpr std::array<std::uint8_t, 30> kBootCode = {
    0x31,
    0xC0,  // xor  ax, ax
    0x8E,
    0xD8,  // mov  ds, ax
    0xBE,
    kMessageAddress & 0xFF,
    kMessageAddress >> 8,  // mov  si, message
    0xFC,                  // cld
    0xAC,                  // next: lodsb
    0x84,
    0xC0,  // test al, al
    0x74,
    0x09,  // jz   wait
    0xB4,
    0x0E,  // mov  ah, 0x0E   (teletype output)
    0xBB,
    0x07,
    0x00,  // mov  bx, 7      (page 0, grey)
    0xCD,
    0x10,  // int  0x10
    0xEB,
    0xF2,  // jmp  next
    0x31,
    0xC0,  // wait: xor ax, ax (read a key)
    0xCD,
    0x16,  // int  0x16
    0xCD,
    0x19,  // int  0x19       (boot again)
    0xEB,
    0xFE,  // jmp  $
};
constexpr std::string_view kMessage =
    "This is not a system disk. Remove it and press any key to try again.\r\n";
static_assert(kMessageAddress - 0x7C00 == bpb::kBootCode + kBootCode.size());
// The message and its zero end before +192, so that the slot header's stamp, which takes the
// disk name from +192 to +201, finds none there.
static_assert(bpb::kBootCode + kBootCode.size() + kMessage.size() + 1 <=
              boot_sector::kSdosName.offset);

void Put(std::span<std::uint8_t> bytes, std::size_t offset, std::span<const std::uint8_t> what) {
  std::ranges::copy(what, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void PutText(std::span<std::uint8_t> bytes, std::size_t offset, std::string_view text) {
  std::ranges::copy(text, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void WriteBootSector(std::span<std::uint8_t> boot, const Label& label, std::uint32_t volumeId) {
  Put(boot, bpb::kJump, kJump);
  PutText(boot, bpb::kOemName.offset, kOemName);
  Write16(boot, bpb::kBytesPerSector, kBytesPerSector);
  boot[bpb::kSectorsPerCluster] = kSectorsPerCluster;
  Write16(boot, bpb::kReservedSectors, kReservedSectors);
  boot[bpb::kFatCount] = kFatCount;
  Write16(boot, bpb::kRootEntries, kRootEntries);
  Write16(boot, bpb::kSectorCount16, kSectorCount);
  boot[bpb::kMedia] = kMedia;
  Write16(boot, bpb::kSectorsPerFat, kSectorsPerFat);
  Write16(boot, bpb::kSectorsPerTrack, kSectorsPerTrack);
  Write16(boot, bpb::kHeads, kHeads);
  Write32(boot, bpb::kHiddenSectors, 0);
  Write32(boot, bpb::kSectorCount32, 0);
  boot[bpb::kDriveNumber] = kDriveNumber;
  boot[bpb::kExtendedSignature] = kExtendedSignature;
  Write32(boot, bpb::kVolumeId, volumeId);
  Put(boot, bpb::kVolumeLabel.offset, label.bytes);
  PutText(boot, bpb::kFileSystemType.offset, kFileSystemType);
  Put(boot, bpb::kBootCode, kBootCode);
  PutText(boot, bpb::kBootCode + kBootCode.size(), kMessage);
  boot[bpb::kEndSignature] = 0x55;
  boot[bpb::kEndSignature + 1] = 0xAA;
}

// The label's entry in the root folder, dated as its files are.
void WriteLabelEntry(std::span<std::uint8_t> entry, const Label& label, const DosTime& time) {
  Put(entry, 0, label.bytes);
  entry[short_entry::kAttributes] = attribute::kVolumeLabel;
  WriteEntryTimes(entry.first<kEntrySize>(), time);
}

}  // namespace

std::uint32_t VolumeId(const DosTime& time, int hundredths) {
  const auto low = static_cast<std::uint16_t>(((time.month << 8) | time.day) +
                                              ((time.second << 8) | hundredths));
  const auto high = static_cast<std::uint16_t>(((time.hour << 8) | time.minute) + time.year);
  return (std::uint32_t{high} << 16) | low;
}

LabelProblem FormatDisk(std::span<std::uint8_t, vrx::kDataSize> area,
                        const FormatOptions& options) {
  const Label label = MakeLabel(options.label);
  if (label.problem != LabelProblem::kNone) return label.problem;
  const auto image = area.first(kFloppy720Size);
  std::ranges::fill(image, std::uint8_t{0});
  WriteBootSector(image, label, VolumeId(options.time, options.hundredths));

  // Where the FATs and the root folder lie, as any reader finds them from the boot sector.
  const Volume volume = *ReadVolume(image).volume;
  for (std::uint32_t copy = 0; copy < volume.fatCount; ++copy) {
    const auto fat = image.subspan(volume.fat.offset + copy * volume.fat.length, volume.fat.length);
    // Entry 0 holds the media byte, entry 1 an end-of-chain mark.
    SetNextCluster(fat, 0, 0xF00 | kMedia);
    SetNextCluster(fat, 1, kEndOfChainMark);
  }
  if (!label.empty)
    WriteLabelEntry(image.subspan(volume.rootFolder.offset, kEntrySize), label, options.time);
  return LabelProblem::kNone;
}

LabelProblem FormatSlot(vrx::BufferSpan buffer, const FormatOptions& options) {
  if (const LabelProblem problem = MakeLabel(options.label).problem;
      problem != LabelProblem::kNone) {
    return problem;
  }
  vrx::ClearBuffer(buffer);
  FormatDisk(vrx::SlotImage(buffer).subspan<vrx::kHeaderSize>(), options);
  StampSlotHeader(buffer);
  return LabelProblem::kNone;
}

}  // namespace diskimage::fat12
