// Windows-1250 text: the program's 8-bit strings, converted to and from UTF-8 at the edges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// Decodes Windows-1250 bytes to UTF-8. The five bytes that the code page leaves undefined
// (0x81, 0x83, 0x88, 0x90, 0x98) become U+FFFD, so raw bytes from disk images always show.
std::string Cp1250ToUtf8(std::string_view cp1250);

// What a byte that the code page leaves undefined shows as where text is only shown: U+2591
// (light shade), one cell wide on a terminal and present in the common fixed-pitch fonts, so a
// list line keeps its columns. U+FFFD would come from a wider fallback font.
inline constexpr char32_t kUndefinedByteShown = 0x2591;

// Like Cp1250ToUtf8, but every byte takes one cell: an undefined byte and DEL (0x7F) become
// kUndefinedByteShown, the soft hyphen (0xAD, which renderers leave out) a hyphen. For text
// that is only shown (list lines, messages); a path is always decoded with Cp1250ToUtf8.
std::string Cp1250ToUtf8ForDisplay(std::string_view cp1250);

// Encodes UTF-8 as Windows-1250. Returns nothing when a character has no Windows-1250 byte or
// the input is not valid UTF-8: callers must never fall back to another (lossy) name.
std::optional<std::string> Utf8ToCp1250(std::string_view utf8);

// Like Utf8ToCp1250, but every character without a byte becomes '?'. For messages only, never
// for a path that is opened.
std::string Utf8ToCp1250Lossy(std::string_view utf8);

// A Czech literal written readably in UTF-8 in the source, as the program's Windows-1250 text.
// The literal must be representable (checked by the tests of every message).
std::string Cp1250(std::string_view utf8_literal);

// The character of one Windows-1250 byte; nothing for a byte the code page leaves undefined.
std::optional<char32_t> Cp1250CodePoint(std::uint8_t byte);

// The Windows-1250 byte of a character; nothing when the code page has none.
std::optional<std::uint8_t> Cp1250Byte(char32_t cp);

}  // namespace text
