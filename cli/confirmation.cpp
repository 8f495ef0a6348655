// Asking before a recognised virtual disk is lost.
#include "cli/confirmation.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "platform/text/cp1250.h"

namespace cli {
namespace {

using text::Cp1250;

const std::string& Caption() {
  static const std::string caption = Cp1250("Ztráta dat!");
  return caption;
}

bool IsYes(std::string answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) {
    answer.pop_back();
  }
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes";
}

}  // namespace

std::string SingleLossQuestion(int position) {
  return Cp1250("Tato volba způsobí odstranění virtuální diskety ") + std::to_string(position) +
         Cp1250(". Opravdu chcete tuto operaci provést?");
}

std::string BatchLossQuestion(int count, int position) {
  return Cp1250("Tato volba způsobí odstranění virtuálních disket (počet: ") +
         std::to_string(count) + Cp1250(") od čísla ") + std::to_string(position) +
         Cp1250(". Opravdu chcete tuto operaci provést?");
}

bool ConfirmDataLoss(const std::string& question, bool yes) {
  if (yes) return true;
  if (!::isatty(STDIN_FILENO)) {
    PrintError(text::Cp1250ToUtf8(Caption() + " " + question));
    PrintError(
        "standard input is not a terminal, so nobody can answer: nothing was changed. "
        "Give --yes to go on without the question.");
    return false;
  }
  std::fprintf(stderr, "%s [y/N] ", Cp1250ToTerminal(Caption() + " " + question).c_str());
  std::fflush(stderr);
  std::string answer;
  for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) answer.push_back(static_cast<char>(c));
  if (IsYes(answer)) return true;
  PrintError("not confirmed: nothing was changed.");
  return false;
}

}  // namespace cli
