// DOS code page 852 (Latin 2, the code page of Czech and Slovak DOS): the short names and
// volume labels of FAT disks written on such machines, decoded to Unicode. A table of our own, so
// that it builds the same everywhere (no iconv on Windows).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The character of one byte. Bytes below 0x80 are ASCII, control characters included.
char32_t Cp852CodePoint(std::uint8_t byte);

// Decodes code page 852 bytes to UTF-8.
std::string Cp852ToUtf8(std::string_view cp852);

}  // namespace text
