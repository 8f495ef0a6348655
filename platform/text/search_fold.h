// Text as a search compares it: lower case, and Latin letters without their diacritics, so that
// "hry" finds "Hry řeší" and "HRY RESI" alike; and the lower case of Latin letters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The most characters one character folds to.
inline constexpr std::size_t kMaxFolded = 2;

// Writes the folded form of a character beyond ASCII at `out` and returns its length.
std::size_t FoldBeyondAscii(char32_t cp, char32_t* out);

// Writes the folded form of `cp` at `out` (room for kMaxFolded) and returns its length: ASCII
// letters in lower case; the letters of Latin-1 and Latin Extended-A (U+00C0 to U+017F) as
// their base letters in lower case ("Ř" -> "r", "ß" -> "ss", "Ł" -> "l"); every other
// character as it is. Inline for ASCII, which is most of what a find folds.
inline std::size_t FoldInto(char32_t cp, char32_t* out) {
  if (cp >= 0x80) return FoldBeyondAscii(cp, out);
  *out = cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
  return 1;
}

// Appends the folded form of `cp` to `out`.
void AppendFolded(char32_t cp, std::u32string& out);

// The lower-case form of a letter of ASCII, Latin-1 or Latin Extended-A ("Á" -> "á"); any
// other character as it is.
char32_t LowerLatin(char32_t cp);

// The capital of a small letter of ASCII, Latin-1 or Latin Extended-A, the one whose LowerLatin
// it is ("á" -> "Á", "ÿ" -> "Ÿ"); any other character as it is ("ß", "ı").
char32_t UpperLatin(char32_t cp);

// The folded form of UTF-8 text; a malformed sequence folds to U+FFFD.
std::u32string FoldUtf8(std::string_view utf8);

}  // namespace text
