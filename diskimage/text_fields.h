// Fixed-width text fields taken from disk bytes, and left-padded numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace diskimage {

// Exactly `length` characters (1 to 255) from `bytes` at `start`: bytes 0x01-0x1F become '?',
// a zero byte ends the text (the rest is `fill`), 0x20-0xFF pass unchanged. A one-character
// field whose byte is zero gives '?'. Bytes beyond the span count as zero bytes.
std::string FieldText(std::span<const std::uint8_t> bytes, std::size_t start, int length,
                      char fill);

// `field` without the blanks that pad it on either side (all of it when it is only blanks).
std::string_view TrimBlanks(std::string_view field);

// `number` in decimal, with `pad` put in front until it is `width` characters; never cut.
std::string PadNumber(long long number, int width, std::string_view pad);

}  // namespace diskimage
