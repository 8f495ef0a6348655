// The command line of vrek-tools.
#include "app/command_line.h"

#include <filesystem>
#include <string_view>

#include "app/Unit1.h"
#include "platform/vcl/forms.h"

using vcl::WideString;

namespace {

// Turns the command line into an early answer or a container to open, in two passes.
// ReadEarlyAnswer looks at the raw arguments before there is a window; ReadStartContainer later
// takes the words from CommandLineWords and yields a path, an error or neither. OpenAtStart then
// queues the opening for the message loop. A lone "-" counts as an operand, not as an option.
bool LooksLikeOption(const WideString& word) {
  return word.size() > 1 && word.front() == u'-';
}

}  // namespace

EarlyAnswer ReadEarlyAnswer(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // Words it does not know are passed over, so "-style x --help" still gives kHelp, while "--
    // --help" gives kNone.
    if (word == "--") break;
    if (word == "--help" || word == "-h") return EarlyAnswer::kHelp;
    if (word == "--version") return EarlyAnswer::kVersion;
  }
  return EarlyAnswer::kNone;
}

std::string HelpText() {
  return "Usage: vrek-tools [CONTAINER]\n"
         "       vrek-tools --help\n"
         "       vrek-tools --version\n"
         "\n"
         "Opens the Vrek Tools window, which keeps a VRX container of up to 4954 virtual\n"
         "floppy disks in order: list it, create, delete and move virtual disks, import and\n"
         "export disk images. With CONTAINER the window opens that file at start, as\n"
         "File > Open would, and says so if it cannot.\n"
         "\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n"
         "\n"
#ifndef _WIN32
         "Qt's own options (-platform, -style and the others) are taken too. "
#endif
         "The command\n"
         "line companion is vrx (see 'vrx --help').\n";
}

std::string VersionText() {
  return "vrek-tools " VREK_VERSION "\n";
}

StartContainer ReadStartContainer(const std::vector<WideString>& arguments) {
  StartContainer start;
  std::vector<WideString> operands;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const WideString& word = arguments[i];
    // Only the first "--" is dropped: "-- -a.vrx" opens "-a.vrx", and a second "--" would itself
    // be an operand.
    if (!optionsEnded && word == u"--") {
      optionsEnded = true;
    } else if (!optionsEnded && LooksLikeOption(word)) {
      start.error = "'" + vcl::WideToUtf8(word) + "' is not an option of vrek-tools.";
      return start;
    } else {
      operands.push_back(word);
    }
  }
  // The path is set only when there is exactly one operand, so a result never carries both a path
  // and an error.
  if (operands.size() > 1) {
    start.error =
        "only one CONTAINER can be opened; '" + vcl::WideToUtf8(operands[1]) + "' is one too many.";
  } else if (!operands.empty()) {
    start.path = operands.front();
  }
  return start;
}

std::vector<WideString> CommandLineWords() {
  std::vector<WideString> words;
  // ParamCount leaves out the program's name at index 0, hence "<=": with two arguments this gives
  // three words.
  for (int i = 0; i <= vcl::ParamCount(); ++i) words.push_back(vcl::ParamStrW(i));
  return words;
}

// Made absolute and clean (no "." or ".." left), as a dialog gives a path.
void OpenAtStart(const WideString& path) {
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(std::filesystem::path(path), error).lexically_normal();
  // Posted: it runs in the first round of the message loop, after Run has shown the window.
  static vcl::TMainThreadQueue startUp;
  // The queue is static and the path captured by value because the task runs after this function
  // has returned.
  startUp.Post([absolute = WideString(absolute.u16string())] {
    vcl::Application->HandleMessage([&absolute] {
      if (Form1) Form1->OpenContainer(vcl::PathFromWide(absolute));
    });
  });
}
