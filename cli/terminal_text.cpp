// The terminal's encoding: the locale's character set, reached from UTF-8 through iconv.
#include "cli/terminal_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cwchar>

#include "platform/text/cp1250.h"

namespace cli {
namespace {

constexpr char kUnknown = '?';

std::string Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

bool IsUtf8(const std::string& codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return name == "UTF8";
}

// The bytes of the UTF-8 character that begins `text` (at least 1, at most what is left).
std::size_t Utf8CharLength(std::string_view text) {
  std::size_t n = 1;
  while (n < text.size() && n < 4 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Keeps ASCII and puts kUnknown for every other character, for an encoding iconv lacks.
std::string AsciiOnly(std::string_view text, bool utf8Input) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
    } else {
      out.push_back(kUnknown);
      i += utf8Input ? Utf8CharLength(text.substr(i)) : 1;
    }
  }
  return out;
}

// One direction of conversion, opened on first use (after the program has set its locale, on
// which transliteration depends) and closed when the program ends.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from, bool fromUtf8) : fromUtf8_(fromUtf8) {
    cd_ = iconv_open((to + "//TRANSLIT").c_str(), from.c_str());
    if (cd_ == Closed()) cd_ = iconv_open(to.c_str(), from.c_str());
  }
  ~Converter() {
    if (cd_ != Closed()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(std::string_view in) {
    if (cd_ == Closed()) return AsciiOnly(in, fromUtf8_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::array<char, 1024> chunk;
    char* inPtr = const_cast<char*>(in.data());  // iconv does not write the input
    std::size_t inLeft = in.size();
    const auto drain = [&](char* outPtr) { out.append(chunk.data(), outPtr); };
    while (inLeft > 0) {
      char* outPtr = chunk.data();
      std::size_t outLeft = chunk.size();
      const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      drain(outPtr);
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // A character without a place in the target, or a broken one: show that something was
      // there, and go on with the next character.
      out.push_back(kUnknown);
      const std::size_t skip =
          fromUtf8_ ? Utf8CharLength(std::string_view(inPtr, inLeft)) : std::size_t{1};
      inPtr += skip;
      inLeft -= skip;
    }
    char* outPtr = chunk.data();
    std::size_t outLeft = chunk.size();
    iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);  // back to the initial shift state
    drain(outPtr);
    return out;
  }

 private:
  static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
  bool fromUtf8_;
};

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

bool TerminalIsUtf8() {
  static const bool utf8 = IsUtf8(Codeset());
  return utf8;
}

}  // namespace

std::string ToTerminal(std::string_view utf8) {
  if (TerminalIsUtf8()) return std::string(utf8);
  static Converter converter(Codeset(), "UTF-8", true);
  return converter.Convert(utf8);
}

namespace {

// Whether `text` is exactly one character of the terminal's encoding, one cell wide.
bool OneCell(const std::string& text) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  return !text.empty() && std::mbrtowc(&wide, text.data(), text.size(), &state) == text.size() &&
         ::wcwidth(wide) == 1;
}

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
      bytes[b] = OneCell(shown) ? shown : std::string(1, kUnknown);
    }
    return bytes;
  }();
  return table;
}

}  // namespace

std::string Cp1250ToTerminal(std::string_view cp1250) {
  if (TerminalIsUtf8()) return text::Cp1250ToUtf8ForDisplay(cp1250);
  std::string out;
  out.reserve(cp1250.size());
  for (const char c : cp1250) out += TerminalBytes()[static_cast<unsigned char>(c)];
  return out;
}

std::string NativeToUtf8(std::string_view native) {
  if (TerminalIsUtf8()) return EscapeControls(native);
  static Converter converter("UTF-8", Codeset(), false);
  return EscapeControls(converter.Convert(native));
}

std::string PathForMessage(std::string_view native) {
  return text::Utf8ToCp1250Lossy(NativeToUtf8(native));
}

}  // namespace cli
