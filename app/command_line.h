// The command line of vrek-tools: --help and --version, answered before any window or display
// is needed, and the container to open at start (as a file manager starts the program).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/sysutils.h"

// What the command line asks for before the window is made.
enum class EarlyAnswer { kNone, kHelp, kVersion };

// Looks for --help (or -h) and --version among the words after the program's name, up to a
// "--"; the first of them wins. Needs no window system.
EarlyAnswer ReadEarlyAnswer(int argc, const char* const* argv);

std::string HelpText();
std::string VersionText();

// The container named on the command line, from the words the window system leaves once it has
// taken its own options (-platform, -style...), the program's name first.
struct StartContainer {
  std::optional<vcl::WideString> path;  // as given: none, or one path ("--" may stand before it)
  std::string error;  // UTF-8: an unknown option or a second operand; empty when none
};
StartContainer ReadStartContainer(const std::vector<vcl::WideString>& arguments);
// The words of this program's command line, its name first.
std::vector<vcl::WideString> CommandLineWords();

// Opens `path` (made absolute against the current folder, as the Open dialog gives a path) in
// Form1 as Open does, once the message loop runs, so that any message of the scan shows over
// the window. A name that Windows-1250 cannot represent is reported, never opened.
void OpenAtStart(const vcl::WideString& path);
