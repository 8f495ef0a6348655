// The command line of vrek-tools.
#include "app/command_line.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <string_view>

#include "app/Unit1.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qtext.h"

namespace {

bool LooksLikeOption(const QString& word) {
  return word.size() > 1 && word.startsWith('-');
}

}  // namespace

EarlyAnswer ReadEarlyAnswer(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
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
         "Qt's own options (-platform, -style and the others) are taken too. The command\n"
         "line companion is vrx (see 'vrx --help').\n";
}

std::string VersionText() {
  return "vrek-tools " VREK_VERSION "\n";
}

StartContainer ReadStartContainer(const QStringList& arguments) {
  StartContainer start;
  QStringList operands;
  bool optionsEnded = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& word = arguments.at(i);
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && LooksLikeOption(word)) {
      start.error = "'" + word + "' is not an option of vrek-tools.";
      return start;
    } else {
      operands << word;
    }
  }
  if (operands.size() > 1) {
    start.error = "only one CONTAINER can be opened; '" + operands.at(1) + "' is one too many.";
  } else if (!operands.isEmpty()) {
    start.path = operands.front();
  }
  return start;
}

void OpenAtStart(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // A zero timer fires in the first round of the message loop, after Run has shown the window.
  QTimer::singleShot(0, QCoreApplication::instance(), [absolute] {
    vcl::Application->HandleMessage([&absolute] {
      if (Form1) Form1->OpenContainer(vcl::PathFromQString(absolute));
    });
  });
}
