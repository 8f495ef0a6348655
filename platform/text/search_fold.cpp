// Text as a search compares it: lower case, without diacritics.
#include "platform/text/search_fold.h"

#include <array>

#include "platform/text/utf8.h"

namespace text {
namespace {

constexpr char32_t kFoldedFirst = 0x00C0;

// The base letters of U+00C0..U+017F in lower case; empty where the character is no letter
// (the multiplication and division signs).
constexpr std::array<std::string_view, 192> kLatinFolds = {
    "a", "a", "a",  "a",  "a", "a", "ae", "c",   // U+00C0
    "e", "e", "e",  "e",  "i", "i", "i",  "i",   // U+00C8
    "d", "n", "o",  "o",  "o", "o", "o",  "",    // U+00D0
    "o", "u", "u",  "u",  "u", "y", "th", "ss",  // U+00D8
    "a", "a", "a",  "a",  "a", "a", "ae", "c",   // U+00E0
    "e", "e", "e",  "e",  "i", "i", "i",  "i",   // U+00E8
    "d", "n", "o",  "o",  "o", "o", "o",  "",    // U+00F0
    "o", "u", "u",  "u",  "u", "y", "th", "y",   // U+00F8
    "a", "a", "a",  "a",  "a", "a", "c",  "c",   // U+0100
    "c", "c", "c",  "c",  "c", "c", "d",  "d",   // U+0108
    "d", "d", "e",  "e",  "e", "e", "e",  "e",   // U+0110
    "e", "e", "e",  "e",  "g", "g", "g",  "g",   // U+0118
    "g", "g", "g",  "g",  "h", "h", "h",  "h",   // U+0120
    "i", "i", "i",  "i",  "i", "i", "i",  "i",   // U+0128
    "i", "i", "ij", "ij", "j", "j", "k",  "k",   // U+0130
    "k", "l", "l",  "l",  "l", "l", "l",  "l",   // U+0138
    "l", "l", "l",  "n",  "n", "n", "n",  "n",   // U+0140
    "n", "n", "n",  "n",  "o", "o", "o",  "o",   // U+0148
    "o", "o", "oe", "oe", "r", "r", "r",  "r",   // U+0150
    "r", "r", "s",  "s",  "s", "s", "s",  "s",   // U+0158
    "s", "s", "t",  "t",  "t", "t", "t",  "t",   // U+0160
    "u", "u", "u",  "u",  "u", "u", "u",  "u",   // U+0168
    "u", "u", "u",  "u",  "w", "w", "y",  "y",   // U+0170
    "y", "z", "z",  "z",  "z", "z", "z",  "s",   // U+0178
};

constexpr bool FoldsFit() {
  for (const std::string_view fold : kLatinFolds) {
    if (fold.size() > kMaxFolded) return false;
  }
  return true;
}
static_assert(FoldsFit());

}  // namespace

std::size_t FoldBeyondAscii(char32_t cp, char32_t* out) {
  if (cp >= kFoldedFirst && cp < kFoldedFirst + kLatinFolds.size()) {
    const std::string_view fold = kLatinFolds[cp - kFoldedFirst];
    for (std::size_t i = 0; i < fold.size(); ++i) out[i] = static_cast<char32_t>(fold[i]);
    if (!fold.empty()) return fold.size();
  }
  *out = cp;
  return 1;
}

void AppendFolded(char32_t cp, std::u32string& out) {
  char32_t folded[kMaxFolded];
  out.append(folded, FoldInto(cp, folded));
}

char32_t LowerLatin(char32_t cp) {
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return cp + 0x20;
  // Latin Extended-A pairs each capital with its small letter: even-odd, or odd-even in the
  // two runs from U+0139 and U+0179. U+0130 (I with a dot) has no small letter of its own.
  if ((cp >= 0x100 && cp <= 0x137 && cp != 0x130) || (cp >= 0x14A && cp <= 0x177)) return cp | 1;
  if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return cp + (cp & 1);
  if (cp == 0x178) return 0xFF;
  return cp;
}

char32_t UpperLatin(char32_t cp) {
  if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) return cp - 0x20;
  if (cp == 0xFF) return 0x178;
  // In Latin Extended-A a capital stands just before its small letter.
  if (cp > 0x100 && cp < 0x180 && LowerLatin(cp - 1) == cp) return cp - 1;
  return cp;
}

std::u32string FoldUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto cp = NextUtf8(utf8, pos);
    if (cp) {
      AppendFolded(*cp, out);
    } else {
      out.push_back(kReplacementCharacter);
      ++pos;
    }
  }
  return out;
}

}  // namespace text
