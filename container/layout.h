// The VRX container layout: fixed-size slots, each a slot header and a disk area, and the
// working buffer that holds one slot plus the probe area of the scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vrx {

// One virtual disk ("slot") in the container.
inline constexpr std::uint64_t kHeaderSize = 512;
inline constexpr std::uint64_t kDataSize = 866'304;  // disk area: the raw floppy image
inline constexpr std::uint64_t kSlotSize = kHeaderSize + kDataSize;
static_assert(kSlotSize == 866'816);

// The scan reads the first bytes of each slot: its header and the image's boot sector.
inline constexpr std::uint64_t kProbeSize = 1'024;
inline constexpr std::uint64_t kBootSectorSize = kProbeSize - kHeaderSize;

// Positions the commands address, and the largest container (stays below 2^32 bytes, so it
// fits the FAT32 cards the container lives on).
inline constexpr int kMaxDisks = 4'954;
inline constexpr int kLastPosition = kMaxDisks - 1;
inline constexpr std::uint64_t kMaxContainerSize = kMaxDisks * kSlotSize;
static_assert(kMaxContainerSize == 4'294'206'464ULL);
static_assert(kMaxContainerSize < (1ULL << 32) && kMaxContainerSize + kSlotSize > (1ULL << 32));

// The working buffer: slot image, then probe area, then spare room never touched.
inline constexpr std::uint64_t kSlotImageOffset = 0;
inline constexpr std::uint64_t kProbeOffset = kSlotImageOffset + kSlotSize;  // 866,816
inline constexpr std::uint64_t kSpareSize = 5'120;
inline constexpr std::uint64_t kBufferSize = kProbeOffset + kProbeSize + kSpareSize;
static_assert(kBufferSize == 872'960);

// Fill bytes.
inline constexpr std::uint8_t kBlankDataByte = 0xE5;  // disk area of a blank virtual disk
inline constexpr std::uint8_t kPadByte = 0x40;        // "@": completes a partial last disk

// Byte offset of the virtual disk at `position`, in 64 bits (position 4953 lies past 2^31).
constexpr std::uint64_t SlotOffset(std::uint64_t position) {
  return position * kSlotSize;
}

// The window owns the working buffer; the core works on it through these views.
using BufferSpan = std::span<std::uint8_t, kBufferSize>;
using SlotSpan = std::span<std::uint8_t, kSlotSize>;
using ProbeSpan = std::span<const std::uint8_t, kProbeSize>;

inline SlotSpan SlotImage(BufferSpan buffer) {
  return buffer.subspan<kSlotImageOffset, kSlotSize>();
}
inline std::span<std::uint8_t, kProbeSize> ProbeArea(BufferSpan buffer) {
  return buffer.subspan<kProbeOffset, kProbeSize>();
}

}  // namespace vrx
