// UTF-8 written and read one code point at a time.
#include "platform/text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace text {

// Converts between code points, UTF-8 and UTF-16, and tells which code points show no glyph. The
// string converters loop over a reader that takes one character and moves a position, and pass the
// result to an appender. The UTF-8 reader leaves the position alone on failure, so its caller must
// give up or step forward itself, or the loop would never end.
void AppendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+0159 gives 0xC0 | 5 = 0xC5, then 0x80 | 0x19 = 0x99.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  std::size_t extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (pos + extra >= text.size()) return std::nullopt;  // cut off by the end
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto cont = static_cast<std::uint8_t>(text[pos + i]);
    if ((cont & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (cont & 0x3F);
  }
  // Indexed by the number of continuation bytes: the least code point that needs that many. 0xC0
  // 0xAF decodes to 0x2F, below 0x80, and is refused.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return std::nullopt;
  // Moved only once every check has passed, so a failed read leaves the position as it was.
  pos += extra + 1;
  return cp;
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 2);
  for (std::size_t pos = 0; pos < units.size();) AppendUtf8(out, NextUtf16(units, pos));
  return out;
}

namespace {

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 less 0x10000 is 0xF600: its top ten bits (0x3D) give 0xD83D, its low ten (0x200)
    // give 0xDE00.
    out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  }
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: one to three bytes make one unit, four bytes make two.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto cp = NextUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    AppendUtf16(out, *cp);
  }
  return out;
}

std::u16string Utf8ToUtf16Lossy(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = kReplacementCharacter;
    if (const std::optional<char32_t> next = NextUtf8(utf8, pos)) {
      cp = *next;
    } else {
      // One byte only, so a valid character right after the damage is kept: 0xE2 0x82 "A" gives
      // two U+FFFD, then "A".
      ++pos;
    }
    AppendUtf16(out, cp);
  }
  return out;
}

bool IsInvisibleControl(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return true;
  // Unicode 15's format characters (Cf) and separators (Zl, Zp), as ranges in order.
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  // Finds the first range that ends at or after the character, which needs the ranges sorted and
  // disjoint. For U+2010 that is 0x2028 to 0x202E, which starts later, so the answer is false.
  const auto* range = std::ranges::lower_bound(
      kRanges, cp, {}, [](const std::pair<char32_t, char32_t>& r) { return r.second; });
  return range != std::end(kRanges) && range->first <= cp;
}

}  // namespace text
