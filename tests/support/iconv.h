// The system's own conversions as an independent judge of the text codecs in tests (glibc's
// iconv; on Windows the code pages of MultiByteToWideChar), and UTF-8 written out here.
#pragma once

#ifdef _WIN32
#include "tests/support/windows_api.h"
#else
#include <iconv.h>
#endif

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

#ifdef _WIN32

// One conversion direction between "UTF-8" and a code page named as iconv names it ("CP1250",
// "CP852"), through Windows' own tables; nothing where Windows refuses the input. Windows
// fills the five holes of code page 1250 with the C1 controls of the same numbers (0x81 is
// U+0081), which are no characters of it: glibc refuses them, and so does this.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : to_(CodePage(to)), from_(CodePage(from)) {}

  bool Ok() const {
    return to_ != 0 && from_ != 0 && IsValidCodePage(to_) && IsValidCodePage(from_);
  }

  std::optional<std::string> operator()(std::string_view input) const {
    const std::optional<std::wstring> wide = ToWide(input);
    if (!wide || ((from_ == 1250 || to_ == 1250) && HasC1Control(*wide))) return std::nullopt;
    return FromWide(*wide);
  }

 private:
  static UINT CodePage(std::string_view name) {
    if (name == "UTF-8") return CP_UTF8;
    if (name.starts_with("CP")) return static_cast<UINT>(std::stoul(std::string(name.substr(2))));
    return 0;
  }
  static bool HasC1Control(const std::wstring& wide) {
    for (const wchar_t c : wide) {
      if (c >= 0x80 && c < 0xA0) return true;
    }
    return false;
  }
  std::optional<std::wstring> ToWide(std::string_view bytes) const {
    if (bytes.empty()) return std::wstring();
    const int size = static_cast<int>(bytes.size());
    std::wstring wide(bytes.size(), L'\0');
    const int n =
        MultiByteToWideChar(from_, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), size);
    if (n <= 0) return std::nullopt;
    wide.resize(static_cast<std::size_t>(n));
    return wide;
  }
  std::optional<std::string> FromWide(const std::wstring& wide) const {
    if (wide.empty()) return std::string();
    std::string bytes(wide.size() * 4, '\0');
    BOOL defaulted = FALSE;
    // A code page must not stand in a look-alike ("best fit") for a character it lacks.
    const bool strict = to_ != CP_UTF8;
    const int n = WideCharToMultiByte(
        to_, strict ? WC_NO_BEST_FIT_CHARS : 0, wide.data(), static_cast<int>(wide.size()),
        bytes.data(), static_cast<int>(bytes.size()), nullptr, strict ? &defaulted : nullptr);
    if (n <= 0 || defaulted) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
  }
  UINT to_;
  UINT from_;
};

#else

// One glibc iconv conversion direction; nothing where iconv refuses the input.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (Ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> operator()(std::string_view input) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string in(input);
    std::string out(input.size() * 4 + 8, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

#endif

// UTF-8 of a code point, written here so that the codecs are not checked against themselves.
inline std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace testing_support
