// Windows-1250 names as UTF-16 and as native paths, through the code page's table.
#include "platform/text/native_names.h"

#include <cstdint>

#include "platform/text/cp1250.h"

namespace text {
namespace {

// A native path holds UTF-16 units where its characters are two bytes wide (Windows), else
// UTF-8 bytes. Templates, so that only the branch of this system is compiled.
template <typename Char>
std::filesystem::path FromNames(std::string_view cp1250, const std::u16string& utf16) {
  if constexpr (sizeof(Char) == 2) {
    return std::filesystem::path(std::basic_string<Char>(utf16.begin(), utf16.end()));
  } else {
    return std::filesystem::path(Cp1250ToUtf8(cp1250));
  }
}

template <typename Char>
std::optional<std::string> ToCp1250(const std::basic_string<Char>& native) {
  if constexpr (sizeof(Char) == 2) {
    return Utf16ToCp1250(std::u16string(native.begin(), native.end()));
  } else {
    return Utf8ToCp1250(std::string_view(native.data(), native.size()));
  }
}

}  // namespace

std::size_t Utf8Units(char32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

std::size_t NativeUnits(char32_t cp) {
  if constexpr (sizeof(std::filesystem::path::value_type) == 2) {
    return cp < 0x10000 ? 1 : 2;
  } else {
    return Utf8Units(cp);
  }
}

std::optional<std::u16string> Cp1250ToUtf16(std::string_view cp1250) {
  std::u16string out;
  out.reserve(cp1250.size());
  for (const char c : cp1250) {
    const std::optional<char32_t> cp = Cp1250CodePoint(static_cast<std::uint8_t>(c));
    if (!cp) return std::nullopt;
    out.push_back(static_cast<char16_t>(*cp));
  }
  return out;
}

std::optional<std::string> Utf16ToCp1250(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (const char16_t unit : utf16) {
    // A surrogate, paired or not, is no Windows-1250 character.
    const std::optional<std::uint8_t> byte =
        unit >= 0xD800 && unit < 0xE000 ? std::nullopt : Cp1250Byte(unit);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::optional<std::filesystem::path> NativePathFromCp1250(std::string_view cp1250) {
  const std::optional<std::u16string> utf16 = Cp1250ToUtf16(cp1250);
  if (!utf16) return std::nullopt;
  return FromNames<std::filesystem::path::value_type>(cp1250, *utf16);
}

std::optional<std::string> Cp1250FromNativePath(const std::filesystem::path& path) {
  return ToCp1250(path.native());
}

}  // namespace text
