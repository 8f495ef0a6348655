// Windows implementation of the console: the wide command line as UTF-8, text for a console
// as characters (WriteConsoleW, ReadConsoleW), UTF-8 bytes for anything else, and the
// console's control handler for Ctrl+C and the closing of its window.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/console/console.h"

namespace console {
namespace {

// The POSIX numbers of the requests, so that the exit status is the one a Linux shell shows.
constexpr int kHangUp = 1;
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;
// How long the handler of a closing console keeps the process for its cleanup: Windows ends it
// after 5 seconds whatever the handler does.
constexpr DWORD kCleanupMilliseconds = 4500;
// WriteConsoleW takes at most some tens of KB per call on older Windows.
constexpr std::size_t kConsoleChunk = 8192;

HANDLE HandleOf(Stream stream) {
  return GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

std::FILE* FileOf(Stream stream) {
  return stream == Stream::kOutput ? stdout : stderr;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  std::wstring wide(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return wide;
}

// UTF-16 as UTF-8; nothing for a lone surrogate.
std::optional<std::string> Utf8(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  std::string utf8(wide.size() * 3, '\0');
  const int n =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                          utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  utf8.resize(static_cast<std::size_t>(n));
  return utf8;
}

std::atomic<int> caught{0};
// Set while a catcher lives; a closing console's handler waits for it to be let go.
HANDLE cleanedUp = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      caught = kInterrupt;
      return TRUE;
    case CTRL_CLOSE_EVENT:
      caught = kHangUp;
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      caught = kTerminate;
      break;
    default:
      return FALSE;
  }
  // The process ends when this handler returns: the cancel first removes the copy, or undoes a
  // change in place.
  if (cleanedUp != nullptr) WaitForSingleObject(cleanedUp, kCleanupMilliseconds);
  return TRUE;
}

}  // namespace

void Start() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::optional<std::vector<std::string>> CommandLineWords(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::nullopt;
  std::vector<std::string> words;
  bool text = true;
  for (int i = 1; i < count && text; ++i) {
    const std::optional<std::string> word = Utf8(wide[i]);
    if (word) {
      words.push_back(*word);
    } else {
      text = false;
    }
  }
  LocalFree(wide);
  if (!text) return std::nullopt;
  return words;
}

bool TextIsUtf8() {
  return true;
}

std::string FromUtf8(std::string_view utf8) {
  return std::string(utf8);
}

std::string ToUtf8(std::string_view native) {
  return std::string(native);
}

// Asked only where the text is not UTF-8, which it always is here: one UTF-16 unit, not a
// control character.
bool OneCell(std::string_view text) {
  const std::wstring wide = Wide(text);
  return wide.size() == 1 && wide[0] >= 0x20 && !(wide[0] >= 0x7F && wide[0] < 0xA0);
}

bool InputIsTerminal() {
  return IsConsole(GetStdHandle(STD_INPUT_HANDLE));
}

bool IsTerminal(Stream stream) {
  return IsConsole(HandleOf(stream));
}

int Columns(Stream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool Write(Stream stream, std::string_view text) {
  std::FILE* file = FileOf(stream);
  const HANDLE handle = HandleOf(stream);
  if (!IsConsole(handle)) return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  std::fflush(file);  // what went through the buffer before comes first
  const std::wstring wide = Wide(text);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD want = static_cast<DWORD>(std::min(wide.size() - done, kConsoleChunk));
    // A surrogate pair is one character: split between two writes it would show as two "?".
    if (done + want < wide.size() && IS_HIGH_SURROGATE(wide[done + want - 1])) --want;
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + done, want, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

std::optional<std::string> ReadLine() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsConsole(input)) return std::nullopt;
  // The console edits the line and hands it over with Enter, "\r\n" at its end.
  std::wstring line;
  for (;;) {
    wchar_t chunk[256];
    DWORD got = 0;
    if (!ReadConsoleW(input, chunk, 256, &got, nullptr) || got == 0) break;
    line.append(chunk, got);
    if (line.find(L'\n') != std::wstring::npos) break;
  }
  const std::size_t end = line.find_first_of(L"\r\n\x1A");  // Ctrl+Z: the end of the input
  if (line.empty() || (end == 0 && line[0] == L'\x1A')) return std::nullopt;
  return Utf8(line.substr(0, end)).value_or(std::string());
}

InterruptCatcher::InterruptCatcher() {
  caught = 0;
  if (cleanedUp == nullptr) cleanedUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (cleanedUp != nullptr) ResetEvent(cleanedUp);
  // A console whose Ctrl+C the caller chose to ignore (CREATE_NEW_PROCESS_GROUP) calls no
  // handler for it: it stays ignored.
  SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptCatcher::~InterruptCatcher() {
  SetConsoleCtrlHandler(OnControl, FALSE);
  if (cleanedUp != nullptr) SetEvent(cleanedUp);  // a closing console's handler may end it now
}

bool InterruptCatcher::Interrupted() {
  return caught != 0;
}

int InterruptCatcher::Signal() {
  return caught;
}

}  // namespace console
