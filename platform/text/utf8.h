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
// a surrogate without its partner reads as U+FFFD. `pos` must be inside `units`. Inline: a
// find reads every long name of every disk.
inline char32_t NextUtf16(std::u16string_view units, std::size_t& pos) {
  const char32_t unit = units[pos++];
  if (unit < 0xD800 || unit >= 0xE000) return unit;
  if (unit < 0xDC00 && pos < units.size()) {
    const char32_t low = units[pos];
    if (low >= 0xDC00 && low < 0xE000) {
      ++pos;
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return kReplacementCharacter;
}

// UTF-16 as UTF-8.
std::string Utf16ToUtf8(std::u16string_view units);

// UTF-8 as UTF-16 (characters past U+FFFF as surrogate pairs); nothing for malformed UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

// Whether `cp` has no glyph of its own but acts on the terminal or on the text around it: the
// controls (C0, DEL, C1), the format characters (Unicode's category Cf: bidi overrides such as
// U+202E, zero-width spaces and joiners, the soft hyphen, tags) and the line and paragraph
// separators. Shown raw, such a character can make a name look like another ("rloexe.png").
bool IsInvisibleControl(char32_t cp);

// UTF-8 as UTF-16; each byte of a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16Lossy(std::string_view utf8);

}  // namespace text
