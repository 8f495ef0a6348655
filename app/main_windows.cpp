// vrek-tools on Windows: the window for maintaining a VRX container of virtual floppy disks.
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/command_line.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

#include "app/system_windows.h"

namespace {

bool WriteTo(HANDLE out, const std::string& utf8) {
  if (!out || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_UNKNOWN) return false;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    const vcl::WideString wide = vcl::Utf8ToWide(utf8);
    DWORD written = 0;
    return WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }
  DWORD written = 0;
  return WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// A program of the window has no console of its own: its help, and its word about a command
// line it cannot take, go where its output was sent, else to the console it was started from,
// else into a box.
void Say(const std::string& utf8, bool error) {
  if (WriteTo(GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), utf8)) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    const bool said = WriteTo(console, utf8);
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    FreeConsole();
    if (said) return;
  }
  const vcl::WideString text = vcl::Utf8ToWide(utf8);
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()), L"vrek-tools",
              error ? MB_ICONERROR : MB_ICONINFORMATION);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*line*/, int /*show*/) {
  // Answered before the window system starts, from the words as UTF-8.
  std::vector<std::string> words;
  for (const vcl::WideString& word : CommandLineWords()) words.push_back(vcl::WideToUtf8(word));
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  switch (ReadEarlyAnswer(static_cast<int>(argv.size()), argv.data())) {
    case EarlyAnswer::kHelp:
      Say(HelpText(), false);
      return 0;
    case EarlyAnswer::kVersion:
      Say(VersionText(), false);
      return 0;
    case EarlyAnswer::kNone:
      break;
  }
  std::vector<char*> toolkit;  // the words for a toolkit that takes its own options (Qt)
  for (std::string& word : words) toolkit.push_back(word.data());
  int argc = static_cast<int>(toolkit.size());
  toolkit.push_back(nullptr);
  vcl::TWindowSystem windowSystem(argc, toolkit.data());
  const StartContainer start = ReadStartContainer(CommandLineWords());
  if (!start.error.empty()) {
    Say("vrek-tools: " + start.error + "\nTry 'vrek-tools --help' for more.\n", true);
    return 2;
  }
  windowSystem.TranslateOwnTexts();
  if (start.path) OpenAtStart(*start.path);
  return WinMain();
}
