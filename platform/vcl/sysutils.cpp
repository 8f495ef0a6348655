// The run-time routines: integer conversion, substring search, path helpers, the command line
// and the conversions of text where it meets the window system.
#include "platform/vcl/sysutils.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/text/native_names.h"
#include "platform/text/utf8.h"
#include "platform/vcl/wing.h"

namespace vcl {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void ThrowNotInteger(const AnsiString& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

}  // namespace

void Abort() {
  throw EAbort();
}

// Hexadecimal text denotes a number, not a bit pattern: "$FFFFFFFF" is 4294967295 and so out of
// range, exactly like its decimal spelling; "-$80000000" is the smallest value.
int StrToInt(const AnsiString& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == n) ThrowNotInteger(text);  // no digit at all

  // The magnitude may reach 2^31 for a negative value; anything larger is refused as it grows,
  // so the accumulator never overflows whatever the length.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const int digit = DigitValue(text[i]);
    if (digit < 0 || digit >= base) ThrowNotInteger(text);
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) ThrowNotInteger(text);
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<int>(negative ? -value : value);
}

AnsiString IntToStr(long long value) {
  return std::to_string(value);
}

int Pos(const AnsiString& sub, const AnsiString& s) {
  if (sub.empty()) return 0;
  const std::size_t at = s.find(sub);
  return at == AnsiString::npos ? 0 : static_cast<int>(at) + 1;
}

namespace {

// The characters after which a file's name begins. On Windows a backslash and a slash separate
// folders and a colon ends a drive ("C:a.d80"); on Linux a backslash is an ordinary character of
// a name.
#ifdef _WIN32
constexpr const char* kPathDelimiters = "\\/:";
#else
constexpr const char* kPathDelimiters = "/";
#endif

}  // namespace

AnsiString ExtractFilePath(const AnsiString& path) {
  const std::size_t slash = path.find_last_of(kPathDelimiters);
  return slash == AnsiString::npos ? AnsiString() : path.substr(0, slash + 1);
}

AnsiString ExtractFileName(const AnsiString& path) {
  const std::size_t slash = path.find_last_of(kPathDelimiters);
  return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

// Throws when the name cannot be represented (see PathFromWide): the program's directory is a
// real path, so a lossy name would point somewhere else.
AnsiString ParamStr(int index) {
  if (index < 0 || index > ParamCount()) return AnsiString();
  return PathFromWide(ParamStrW(index));
}

int ParamCount() {
  return static_cast<int>(wing::CommandLine().size()) - 1;
}

WideString ParamStrW(int index) {
  const std::vector<WideString> words = wing::CommandLine();
  if (index < 0 || static_cast<std::size_t>(index) >= words.size()) return WideString();
  return words[static_cast<std::size_t>(index)];
}

WideString GetHomePath() {
#ifdef _WIN32
  const wchar_t* home = _wgetenv(L"USERPROFILE");
  if (home && *home) return WideString(reinterpret_cast<const char16_t*>(home));
#else
  const char* home = std::getenv("HOME");
  if (home && *home) return Utf8ToWide(home);
#endif
  return u"/";
}

WideString ToWide(const AnsiString& text) {
  return Utf8ToWide(text::Cp1250ToUtf8(text));
}

WideString ToWideForDisplay(const AnsiString& text) {
  return Utf8ToWide(text::Cp1250ToUtf8ForDisplay(text));
}

std::optional<AnsiString> FromWide(const WideString& text) {
  return text::Utf16ToCp1250(text);
}

AnsiString FromWideLossy(const WideString& text) {
  return text::Utf8ToCp1250Lossy(WideToUtf8(text));
}

WideString Utf8ToWide(std::string_view utf8) {
  return text::Utf8ToUtf16Lossy(utf8);
}

std::string WideToUtf8(const WideString& text) {
  return text::Utf16ToUtf8(text);
}

namespace {

WideString UnusableNameText(const WideString& name) {
  return u"Cannot use the file " + name +
         u": its name has characters that Windows-1250 cannot represent.";
}

}  // namespace

EUnusableFileName::EUnusableFileName(const WideString& fileName)
    : Exception(FromWideLossy(UnusableNameText(fileName))), FileName(fileName) {}

WideString EUnusableFileName::Text() const {
  return UnusableNameText(FileName);
}

AnsiString PathFromWide(const WideString& path) {
  if (auto converted = FromWide(path)) return *std::move(converted);
  throw EUnusableFileName(path);
}

// A byte that Windows-1250 leaves undefined has no character, so no native name stands for it:
// refuse it rather than open a file named with a replacement character. The native name is
// UTF-8 on Linux and UTF-16 on Windows, never reached through the system's ANSI code page.
std::filesystem::path NativePath(const AnsiString& path) {
  std::optional<std::filesystem::path> native = text::NativePathFromCp1250(path);
  if (!native) {
    throw Exception("The path " + path + " holds a byte that is no Windows-1250 character.");
  }
  return std::move(*native);
}

}  // namespace vcl
