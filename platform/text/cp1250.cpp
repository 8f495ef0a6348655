// Windows-1250 <-> UTF-8, table driven so that it does not depend on the locale or on iconv.
#include "platform/text/cp1250.h"

#include <array>
#include <cstdint>

#include "platform/text/utf8.h"

namespace text {
namespace {

// Unicode code point of each byte 0x80..0xFF; 0 marks a byte the code page leaves undefined.
constexpr std::array<char32_t, 128> kHighHalf = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // 0xF8
};

std::optional<char> ByteFor(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == cp) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

// Every byte as its character. For display, a byte that would take no cell of its own is shown
// as one that does: an undefined byte and DEL as kUndefinedByteShown, the soft hyphen (which
// text renderers leave out) as a hyphen.
std::string Decode(std::string_view cp1250, bool forDisplay) {
  std::string out;
  out.reserve(cp1250.size() * 2);
  for (char c : cp1250) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (forDisplay && byte == 0x7F) {
      AppendUtf8(out, kUndefinedByteShown);
    } else if (forDisplay && byte == 0xAD) {
      out.push_back('-');
    } else if (byte < 0x80) {
      out.push_back(c);
    } else {
      const char32_t cp = kHighHalf[byte - 0x80];
      AppendUtf8(out, cp != 0 ? cp : forDisplay ? kUndefinedByteShown : kReplacementCharacter);
    }
  }
  return out;
}

}  // namespace

std::string Cp1250ToUtf8(std::string_view cp1250) {
  return Decode(cp1250, false);
}

std::string Cp1250ToUtf8ForDisplay(std::string_view cp1250) {
  return Decode(cp1250, true);
}

std::optional<std::string> Utf8ToCp1250(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = NextUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    const auto byte = ByteFor(*cp);
    if (!byte) return std::nullopt;
    out.push_back(*byte);
  }
  return out;
}

std::string Utf8ToCp1250Lossy(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = NextUtf8(utf8, pos);
    if (!cp) {
      ++pos;  // skip one byte of a malformed sequence
      out.push_back('?');
      continue;
    }
    out.push_back(ByteFor(*cp).value_or('?'));
  }
  return out;
}

std::string Cp1250(std::string_view utf8_literal) {
  return Utf8ToCp1250Lossy(utf8_literal);
}

std::optional<char32_t> Cp1250CodePoint(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  const char32_t cp = kHighHalf[byte - 0x80];
  if (cp == 0) return std::nullopt;
  return cp;
}

std::optional<std::uint8_t> Cp1250Byte(char32_t cp) {
  const std::optional<char> byte = ByteFor(cp);
  if (!byte) return std::nullopt;
  return static_cast<std::uint8_t>(*byte);
}

}  // namespace text
