// The terminal's encoding (the console layer's): one cell per byte of the program's text, and
// control characters escaped.
#include "cli/terminal_text.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/console/console.h"
#include "platform/text/cp1250.h"
#include "platform/text/utf8.h"

namespace cli {
namespace {

constexpr char kUnknown = '?';

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// Escapes the characters of UTF-8 text that act on the terminal or on the text around it: C0
// and DEL as \xHH, the others (C1, whose CSI a terminal may obey; bidi overrides, zero-width
// characters, separators) as \uHHHH or \UHHHHHHHH.
std::string EscapeControls(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t at = pos;
    const std::optional<char32_t> cp = text::NextUtf8(utf8, pos);
    if (!cp) {
      ++pos;
      out.push_back(kUnknown);
    } else if (*cp < 0x20 || *cp == 0x7F) {
      out += "\\x";
      AppendHex(out, *cp, 2);
    } else if (text::IsInvisibleControl(*cp)) {
      out += *cp > 0xFFFF ? "\\U" : "\\u";
      AppendHex(out, *cp, *cp > 0xFFFF ? 8 : 4);
    } else {
      out.append(utf8.substr(at, pos - at));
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

std::string JsonForTerminal(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t pos = 0; pos < json.size();) {
    const std::size_t at = pos;
    const std::optional<char32_t> cp = text::NextUtf8(json, pos);
    if (!cp) {
      ++pos;  // the library wrote no such byte
      out.append(json.substr(at, 1));
    } else if (*cp >= 0x20 && text::IsInvisibleControl(*cp)) {  // C0 is escaped, or layout
      // As a JSON string escapes it: one unit, or a surrogate pair.
      if (*cp > 0xFFFF) {
        const std::uint32_t v = *cp - 0x10000;
        out += "\\u";
        AppendHex(out, 0xD800 + (v >> 10), 4);
        out += "\\u";
        AppendHex(out, 0xDC00 + (v & 0x3FF), 4);
      } else {
        out += "\\u";
        AppendHex(out, *cp, 4);
      }
    } else {
      out.append(json.substr(at, pos - at));
    }
  }
  return out;
}

}  // namespace cli
