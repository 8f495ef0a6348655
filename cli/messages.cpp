// What `vrx` says on standard error, in the terminal's encoding.
#include "cli/messages.h"

#include <cstdio>

#include "actions/texts.h"
#include "cli/terminal_text.h"
#include "platform/console/console.h"

namespace cli {
namespace {

void PrintLine(const std::string& terminalText) {
  std::fflush(stdout);  // what was printed before comes first
  console::Write(console::Stream::kError, "vrx: " + terminalText + "\n");
  std::fflush(stderr);
}

// The caption and the text of a message box, on one line (the text may go on below).
void PrintMessage(const actions::MessageText& message) {
  if (message.text.empty()) return;
  PrintLine(Cp1250ToTerminal(message.caption + ": " + message.text));
}

}  // namespace

void PrintFailure(const vrx::Failure& failure, std::string_view nativePath) {
  const std::string copy = failure.file.empty() ? "" : PathForMessage(NativeWord(failure.file));
  PrintMessage(actions::FailureMessage(failure, PathForMessage(nativePath), copy));
}

void PrintNote(const actions::Note& note, std::string_view nativePath) {
  const std::string copy = note.copy.empty() ? "" : PathForMessage(NativeWord(note.copy));
  PrintMessage(actions::NoteMessage(note, PathForMessage(nativePath), copy));
}

void PrintImportReport(const actions::ImportReport& report) {
  PrintMessage(actions::ImportReportMessage(report));
}

void PrintError(std::string_view utf8) {
  PrintLine(ToTerminal(utf8));
}

}  // namespace cli
