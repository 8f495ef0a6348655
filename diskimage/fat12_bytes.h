// Little-endian numbers in disk bytes, for the FAT12 reader and writer; the caller has checked
// the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace diskimage::fat12 {

inline std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::uint32_t{Read16(bytes, offset)} | (std::uint32_t{Read16(bytes, offset + 2)} << 16);
}

inline void Write16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Write32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  Write16(bytes, offset, static_cast<std::uint16_t>(value));
  Write16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace diskimage::fat12
