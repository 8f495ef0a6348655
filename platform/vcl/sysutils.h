// The run-time routines the window is written against: 8-bit strings, exceptions, conversions
// and path helpers.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vcl {

// The program's text: 8-bit Windows-1250 bytes.
using AnsiString = std::string;

// UTF-16, for text that may hold characters Windows-1250 lacks: a real file's name, the long
// names on a disk, what the user typed. Each window system takes and gives it at its edge.
using WideString = std::u16string;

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

// ParamStr(0): the full path of the program file; 1 to ParamCount(): the words of the command
// line that the window system left (it takes its own options, as Qt takes -platform). Throws
// EUnusableFileName for a word Windows-1250 cannot represent, and gives "" past the last.
AnsiString ParamStr(int index);
int ParamCount();
// The same word as it is, whatever characters it holds.
WideString ParamStrW(int index);

// The user's home folder ($HOME; on Windows the user's profile).
WideString GetHomePath();

// Windows-1250 as UTF-16. A byte the code page leaves undefined becomes U+FFFD: for names and
// paths. ToWideForDisplay, for text that is only shown (list lines, messages), gives it
// text::kUndefinedByteShown, one cell like any other.
WideString ToWide(const AnsiString& text);
WideString ToWideForDisplay(const AnsiString& text);
// Nothing when `text` holds a character Windows-1250 cannot represent.
std::optional<AnsiString> FromWide(const WideString& text);
// For text that is only shown or read as text (a title, a message, a typed number): a character
// Windows-1250 cannot represent becomes '?'. Never for a path.
AnsiString FromWideLossy(const WideString& text);
// UTF-8 (the core's texts) and UTF-16.
WideString Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(const WideString& text);

// A file name that Windows-1250 cannot represent. The program refuses such a file rather than
// open another in its place. Message names it as near as Windows-1250 comes; FileName is the
// real name, and Text() the message with it.
class EUnusableFileName : public Exception {
 public:
  explicit EUnusableFileName(const WideString& fileName);
  WideString Text() const;
  WideString FileName;
};

// For a path a dialog, a drop or the command line gave: throws EUnusableFileName when the name
// cannot be represented, so that no other file is ever opened in its place.
AnsiString PathFromWide(const WideString& path);

// Where a Windows-1250 path meets the file system: the native name of the same file (UTF-8 on
// Linux, UTF-16 on Windows). Throws Exception for a byte the code page leaves undefined.
std::filesystem::path NativePath(const AnsiString& path);

}  // namespace vcl
