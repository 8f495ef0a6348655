// Little-endian numbers in disk bytes, for the FAT12 reader; the caller has checked the bounds.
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

}  // namespace diskimage::fat12
