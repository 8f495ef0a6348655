// Asking before a recognised virtual disk is lost.
#include "cli/confirmation.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "actions/texts.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "platform/console/console.h"
#include "platform/text/cp1250.h"

namespace cli {
namespace {

// Decides whether a change that loses a disk may go on, asking on the terminal unless `yes` has
// settled it. The answer loses its trailing whitespace and is compared without regard to case, so
// "YES " passes, while " y", "yep" and an empty line refuse.
bool IsYes(std::string answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) {
    answer.pop_back();
  }
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes";
}

}  // namespace

bool ConfirmDataLoss(const actions::MessageText& question, bool yes) {
  if (yes) return true;
  if (!console::InputIsTerminal()) {
    PrintError(text::Cp1250ToUtf8(question.caption + " " + question.text));
    PrintError(
        "standard input is not a terminal, so nobody can answer: nothing was changed. "
        "Give --yes to go on without the question.");
    return false;
  }
  console::Write(console::Stream::kError,
                 Cp1250ToTerminal(question.caption + " " + question.text) + " [y/N] ");
  // The prompt ends without a newline, so it is flushed before the read waits.
  std::fflush(stderr);
  const std::optional<std::string> answer = console::ReadLine();
  // No answer at all counts as a no.
  if (answer && IsYes(*answer)) return true;
  PrintError("not confirmed: nothing was changed.");
  return false;
}

}  // namespace cli
