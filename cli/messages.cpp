// What `vrx` says on standard error, in the terminal's encoding.
#include "cli/messages.h"

#include <cstdio>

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
void PrintMessage(const vrx::MessageText& message) {
  if (message.text.empty()) return;
  PrintLine(Cp1250ToTerminal(message.caption + ": " + message.text));
}

std::vector<std::string> ForMessage(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& path : paths) out.push_back(PathForMessage(path));
  return out;
}

}  // namespace

void PrintFailure(const vrx::Failure& failure, std::string_view nativePath) {
  const std::string copy = failure.copy.empty() ? "" : PathForMessage(NativeWord(failure.copy));
  PrintMessage(vrx::FailureMessage(failure, PathForMessage(nativePath), copy));
}

void PrintImportReport(const vrx::ImportReport& report) {
  vrx::ImportReport shown = report;
  shown.unread = ForMessage(report.unread);
  shown.notImported = ForMessage(report.notImported);
  PrintMessage(vrx::ImportReportMessage(shown));
}

void PrintError(std::string_view utf8) {
  PrintLine(ToTerminal(utf8));
}

}  // namespace cli
