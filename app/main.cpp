// vrek-tools: the window for maintaining a VRX container of virtual floppy disks.
#include <cstdio>

#include "app/Unit1.h"
#include "app/command_line.h"

namespace {

int Print(std::FILE* stream, const std::string& text, int status) {
  std::fputs(text.c_str(), stream);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the window system starts, so they need no display.
  switch (ReadEarlyAnswer(argc, argv)) {
    case EarlyAnswer::kHelp:
      return Print(stdout, HelpText(), 0);
    case EarlyAnswer::kVersion:
      return Print(stdout, VersionText(), 0);
    case EarlyAnswer::kNone:
      break;
  }
  vcl::TWindowSystem windowSystem(argc, argv);
  const StartContainer start = ReadStartContainer(CommandLineWords());
  if (!start.error.empty()) {
    return Print(stderr, "vrek-tools: " + start.error + "\nTry 'vrek-tools --help' for more.\n", 2);
  }
  windowSystem.TranslateOwnTexts();
  if (start.path) OpenAtStart(*start.path);
  return WinMain();
}
