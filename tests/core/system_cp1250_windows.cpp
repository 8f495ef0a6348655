// Windows' code page 1250 (MultiByteToWideChar and back), for checking the codec.
#include <windows.h>

#include <string>

#include "tests/core/system_cp1250.h"

namespace cp1250_test {
namespace {

constexpr UINT kCp1250 = 1250;

std::optional<std::wstring> ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  const int n =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), size);
  if (n <= 0) return std::nullopt;
  wide.resize(static_cast<std::size_t>(n));
  return wide;
}

std::optional<std::string> FromWide(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  std::string bytes(wide.size() * 4, '\0');
  BOOL defaulted = FALSE;
  // Code page 1250 must not stand in a look-alike ("best fit") for a missing character.
  const bool strict = codePage == kCp1250;
  const int n = WideCharToMultiByte(codePage, strict ? WC_NO_BEST_FIT_CHARS : 0, wide.data(), size,
                                    bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                    strict ? &defaulted : nullptr);
  if (n <= 0 || defaulted) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

// Windows fills the five holes of the code page with the C1 controls of the same numbers (0x81
// is U+0081), which are no characters of Windows-1250; glibc leaves them out.
bool HasC1Control(const std::wstring& wide) {
  for (const wchar_t c : wide) {
    if (c >= 0x80 && c < 0xA0) return true;
  }
  return false;
}

}  // namespace

SystemCp1250::SystemCp1250() = default;
SystemCp1250::~SystemCp1250() = default;

bool SystemCp1250::Ok() const {
  return IsValidCodePage(kCp1250);
}

std::optional<std::string> SystemCp1250::Decode(std::string_view cp1250) {
  const std::optional<std::wstring> wide = ToWide(kCp1250, cp1250);
  if (!wide || HasC1Control(*wide)) return std::nullopt;
  return FromWide(CP_UTF8, *wide);
}

std::optional<std::string> SystemCp1250::Encode(std::string_view utf8) {
  const std::optional<std::wstring> wide = ToWide(CP_UTF8, utf8);
  if (!wide || HasC1Control(*wide)) return std::nullopt;
  return FromWide(kCp1250, *wide);
}

}  // namespace cp1250_test
