// `vrx`: the command-line companion of Vrek Tools, the window's commands from a shell.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "cli/usage.h"

namespace {

int Run(const cli::Arguments& arguments) {
  using cli::Command;
  switch (arguments.command) {
    case Command::kList:
      return cli::ListCommand(arguments);
    case Command::kExport:
      return cli::ExportCommand(arguments);
    case Command::kImport:
      return cli::ImportCommand(arguments);
    case Command::kCreate:
      return cli::CreateCommand(arguments);
    case Command::kDelete:
      return cli::DeleteCommand(arguments);
    case Command::kMove:
      return cli::MoveCommand(arguments);
    case Command::kVerify:
      return cli::VerifyCommand(arguments);
    case Command::kFiles:
      return cli::FilesCommand(arguments);
    case Command::kGet:
      return cli::GetCommand(arguments);
    case Command::kFind:
      return cli::FindCommand(arguments);
  }
  return cli::kWrongUsage;
}

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const cli::Parsed parsed = cli::ParseArguments(words);

  int status = cli::kSuccess;
  switch (parsed.kind) {
    case cli::Parsed::Kind::kHelp:
      Print(stdout, cli::ToTerminal(parsed.command ? cli::CommandHelp(*parsed.command)
                                                   : cli::OverallHelp()));
      break;
    case cli::Parsed::Kind::kUsageError:
      cli::PrintError(parsed.error);
      Print(stderr, cli::ShortUsage(parsed.command));
      return cli::kWrongUsage;
    case cli::Parsed::Kind::kRun:
      status = Run(parsed.arguments);
      break;
  }
  // A listing that did not reach its reader is no success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    cli::PrintError("cannot write to standard output.");
    if (status == cli::kSuccess) status = cli::kFailure;
  }
  return status;
}
