// The help texts of `vrx`: the overview, one page per command, and the short usage shown with
// a wrong command line.
#pragma once

#include <optional>
#include <string>

#include "cli/arguments.h"

namespace cli {

// `vrx --help`.
std::string OverallHelp();
// `vrx COMMAND --help`.
std::string CommandHelp(Command command);
// After a wrong command line: the synopsis of the command (or of all of them) and where to
// read more.
std::string ShortUsage(std::optional<Command> command);

}  // namespace cli
