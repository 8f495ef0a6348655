// Text as a search compares it: lower case, and Latin letters without their diacritics, so that
// "hry" finds "Hry řeší" and "HRY RESI" alike; and the lower case of Latin letters.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends the folded form of `cp` to `out`: ASCII letters in lower case; the letters of
// Latin-1 and Latin Extended-A (U+00C0 to U+017F) as their base letters in lower case ("Ř" ->
// "r", "ß" -> "ss", "Ł" -> "l"); every other character as it is.
void AppendFolded(char32_t cp, std::u32string& out);

// The lower-case form of a letter of ASCII, Latin-1 or Latin Extended-A ("Á" -> "á"); any
// other character as it is.
char32_t LowerLatin(char32_t cp);

// The folded form of UTF-8 text; a malformed sequence folds to U+FFFD.
std::u32string FoldUtf8(std::string_view utf8);

}  // namespace text
