// DOS code page 852 (Latin 2, the code page of Czech and Slovak DOS): the short names and
// volume labels of FAT disks written on such machines, decoded to Unicode. A table of our own, so
// that it builds the same everywhere (no iconv on Windows).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The characters of bytes 0x80 to 0xFF.
extern const std::array<char32_t, 128> kCp852HighHalf;

// The character of one byte. Bytes below 0x80 are ASCII, control characters included.
inline char32_t Cp852CodePoint(std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : kCp852HighHalf[byte - 0x80u];
}

// Decodes code page 852 bytes to UTF-8.
std::string Cp852ToUtf8(std::string_view cp852);

// The byte of a character in code page 852; nothing for a character the code page lacks.
std::optional<std::uint8_t> Cp852Byte(char32_t cp);

}  // namespace text
