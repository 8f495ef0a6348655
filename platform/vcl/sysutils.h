// The run-time routines the window is written against: 8-bit strings, exceptions, conversions
// and path helpers.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vcl {

// The program's text: 8-bit Windows-1250 bytes.
using AnsiString = std::string;

// The framework's exception family. The application-wide handler shows Message.
class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  AnsiString Message;
};

// The silent exception: ends a command without a word.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Throws EAbort.
[[noreturn]] void Abort();

// Accepts leading blanks, one sign, then decimal digits or hexadecimal digits behind "$", "x"
// or "0x" (either case), nothing after; the value must fit 32 bits. Anything else throws
// EConvertError "'<text>' is not a valid integer value".
int StrToInt(const AnsiString& text);
AnsiString IntToStr(long long value);

// 1-based index of the first occurrence of `sub` in `s`, 0 when there is none.
int Pos(const AnsiString& sub, const AnsiString& s);

// The directory part of `path`, with its trailing separator; and the name part.
AnsiString ExtractFilePath(const AnsiString& path);
AnsiString ExtractFileName(const AnsiString& path);

// ParamStr(0): the full path of the program file.
AnsiString ParamStr(int index);

// Where a Windows-1250 path meets the file system: the native name of the same file (UTF-8 on
// Linux, UTF-16 on Windows). Throws Exception for a byte the code page leaves undefined.
std::filesystem::path NativePath(const AnsiString& path);

}  // namespace vcl
