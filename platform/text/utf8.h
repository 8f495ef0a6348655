// UTF-8 written and read one code point at a time, for the codecs of platform/text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The replacement character, shown where a text held something that is no character.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of `cp`; a surrogate or a value past U+10FFFF appends U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// Reads the UTF-8 sequence at `pos` and moves `pos` past it. Returns nothing, and leaves `pos`
// alone, for a malformed sequence: a stray or missing continuation byte, an overlong form
// (0xC0 0xAF for "/"), a surrogate or a code point past U+10FFFF, so that a name never decodes
// to another name. `pos` must be inside `text`.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos);

// Reads the UTF-16 character at `pos` (one unit, or a surrogate pair) and moves `pos` past it;
// a surrogate without its partner reads as U+FFFD. `pos` must be inside `units`.
char32_t NextUtf16(std::u16string_view units, std::size_t& pos);

// UTF-16 as UTF-8.
std::string Utf16ToUtf8(std::u16string_view units);

}  // namespace text
