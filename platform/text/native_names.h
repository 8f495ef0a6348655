// Where the program's Windows-1250 names meet the file system. Windows keeps file names in
// UTF-16 and Linux in UTF-8; both conversions go through the code page's own table, never
// through the system's current ANSI code page (which is Windows-1250 only on Czech Windows).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// Windows-1250 bytes as UTF-16. Returns nothing when a byte is one of the five the code page
// leaves undefined: such a name stands for no file, and is never replaced by another.
std::optional<std::u16string> Cp1250ToUtf16(std::string_view cp1250);

// UTF-16 as Windows-1250. Returns nothing when a character has no Windows-1250 byte or the text
// holds a lone surrogate.
std::optional<std::string> Utf16ToCp1250(std::u16string_view utf16);

// The native path of a Windows-1250 name: built from UTF-16 where paths are wide (Windows),
// from UTF-8 elsewhere. Returns nothing for a name with an undefined byte.
std::optional<std::filesystem::path> NativePathFromCp1250(std::string_view cp1250);

// The Windows-1250 name of a native path, as it came from the file system, a dialog or the
// command line. Returns nothing when the name holds a character Windows-1250 lacks (or, on
// POSIX, is no valid UTF-8): callers must refuse such a name, never open a lossy one.
std::optional<std::string> Cp1250FromNativePath(const std::filesystem::path& path);

// The longest name one folder holds on the file systems the program writes to: 255 units of a
// native name (NTFS, FAT32 and exFAT count UTF-16 units; Linux's own file systems bytes).
inline constexpr std::size_t kLongestNativeName = 255;

// How many units of a native name the character `cp` takes: UTF-16 units on Windows, bytes of
// UTF-8 elsewhere.
std::size_t NativeUnits(char32_t cp);

// How many bytes of UTF-8 the character `cp` takes.
std::size_t Utf8Units(char32_t cp);

}  // namespace text
