// What a program's --help promises, read from its text.
#include "tests/packaging/help_pages.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace packaging_test {

std::string Folded(const std::string& text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !out.empty();
    } else {
      if (blank) out += ' ';
      blank = false;
      out += c;
    }
  }
  return out;
}

std::vector<std::string> SynopsisLines(const std::string& help, const std::string& program) {
  std::vector<std::string> lines;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    std::string folded = Folded(line);
    if (folded.starts_with("Usage:")) folded = Folded(folded.substr(6));
    if (folded == program || folded.starts_with(program + " ")) lines.push_back(folded);
  }
  return lines;
}

std::vector<std::string> OptionsNamed(const std::string& help) {
  static const std::regex option(R"([\s\[('",](--?[A-Za-z][A-Za-z0-9-]*))");
  const std::string text = " " + help;  // so that an option at the very start counts too
  std::vector<std::string> options;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    if (std::find(options.begin(), options.end(), name) == options.end()) options.push_back(name);
  }
  return options;
}

}  // namespace packaging_test
