// The terminal's encoding (the console layer's): one cell per byte of the program's text, and
// control characters escaped.
#include "cli/terminal_text.h"

#include <array>

#include "platform/console/console.h"
#include "platform/text/cp1250.h"

namespace cli {
namespace {

constexpr char kUnknown = '?';

// Escapes the control characters of UTF-8 text: C0 and DEL as \xHH, C1 (U+0080 to U+009F,
// whose CSI a terminal may obey) as \u00HH.
std::string EscapeControls(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
      ++i;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

}  // namespace

std::string ToTerminal(std::string_view utf8) {
  return console::FromUtf8(utf8);
}

namespace {

// Each Windows-1250 byte as one character of the terminal's encoding, one cell wide, so that a
// list line is as wide as it is in UTF-8: transliterated where that gives one character ("č"
// becomes "c"), else kUnknown (a transliterated "€" would be "EUR").
const std::array<std::string, 256>& TerminalBytes() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> bytes;
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      const char byte = static_cast<char>(b);
      bytes[b] = std::string(1, byte);
      if (b < 0x7F) continue;  // ASCII as it is; DEL takes no cell and is shown as others
      const std::string shown = ToTerminal(text::Cp1250ToUtf8ForDisplay(bytes[b]));
      bytes[b] = console::OneCell(shown) ? shown : std::string(1, kUnknown);
    }
    return bytes;
  }();
  return table;
}

}  // namespace

std::string Cp1250ToTerminal(std::string_view cp1250) {
  if (console::TextIsUtf8()) return text::Cp1250ToUtf8ForDisplay(cp1250);
  std::string out;
  out.reserve(cp1250.size());
  for (const char c : cp1250) out += TerminalBytes()[static_cast<unsigned char>(c)];
  return out;
}

std::string NativeToUtf8(std::string_view native) {
  return EscapeControls(console::ToUtf8(native));
}

std::string PathForMessage(std::string_view native) {
  return text::Utf8ToCp1250Lossy(NativeToUtf8(native));
}

std::filesystem::path NativePath(std::string_view native) {
  return std::filesystem::path(std::u8string(native.begin(), native.end()));
}

std::string NativeWord(const std::filesystem::path& path) {
  const std::u8string word = path.u8string();
  return std::string(word.begin(), word.end());
}

}  // namespace cli
