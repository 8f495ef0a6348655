// `vrx`: the command-line companion of Vrek Tools, the window's commands from a shell.
#include <cstdio>
#include <string>
#include <vector>

#include "actions/open.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "cli/usage.h"
#include "platform/console/console.h"

namespace {

int Run(const cli::Arguments& arguments) {
  using cli::Command;
  // Every command opens its container after a change cut off there is undone: the listing of a
  // half-written container would mislead, and a change must start from a whole one. A change
  // under way in another program is left to it. What stands at a journal's name and is not ours,
  // or proves no change of this container, is named and left alone. A journal of ours that
  // stays (it could not be undone, or no lock can be had) refuses a change, which says so.
  const bool changes = arguments.command == Command::kImport ||
                       arguments.command == Command::kCreate ||
                       arguments.command == Command::kDelete || arguments.command == Command::kMove;
  const actions::Recovered recovered =
      actions::OpenWithRecovery(cli::NativePath(arguments.container), changes);
  for (const vrx::Failure& failure : recovered.failures) {
    cli::PrintFailure(failure, arguments.container);
  }
  if (recovered.undone) cli::PrintNote({actions::NoteKind::kChangeUndone}, arguments.container);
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

void Print(console::Stream stream, const std::string& text) {
  console::Write(stream, text);
}

}  // namespace

int main(int argc, char** argv) {
  console::Start();
  const std::optional<std::vector<std::string>> words = console::CommandLineWords(argc, argv);
  if (!words) {
    cli::PrintError(
        "a word of the command line is no text (a lone UTF-16 surrogate): no file "
        "can be named by it reliably.");
    return cli::kWrongUsage;
  }
  const cli::Parsed parsed = cli::ParseArguments(*words);

  int status = cli::kSuccess;
  switch (parsed.kind) {
    case cli::Parsed::Kind::kHelp:
      Print(
          console::Stream::kOutput,
          cli::ToTerminal(parsed.command ? cli::CommandHelp(*parsed.command) : cli::OverallHelp()));
      break;
    case cli::Parsed::Kind::kVersion:
      Print(console::Stream::kOutput, "vrx " VREK_VERSION "\n");
      break;
    case cli::Parsed::Kind::kUsageError:
      cli::PrintError(parsed.error);
      Print(console::Stream::kError, cli::ShortUsage(parsed.command));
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
