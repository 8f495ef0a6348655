// What a program's --help promises, read from its text.
#include "tests/packaging/help_pages.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>

namespace packaging_test {

// A run of white space is only remembered, and written as one blank when the next other character
// comes. So a run at the end is never written, and one at the start is dropped because out is
// still empty.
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
    // Cutting off the six characters of "Usage:" leaves a leading blank, hence the second folding.
    if (folded.starts_with("Usage:")) folded = Folded(folded.substr(6));
    // The added blank keeps a longer name that merely begins with the program's name from
    // matching.
    if (folded == program || folded.starts_with(program + " ")) lines.push_back(folded);
  }
  return lines;
}

std::vector<std::string> OptionsNamed(const std::string& help) {
  constexpr std::string_view kBefore = " \t\n[('\",";
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; };
  std::vector<std::string> options;
  for (std::size_t at = 0; at < help.size(); ++at) {
    // A dash inside a word, as in "in-place", starts no option.
    if (help[at] != '-' || (at > 0 && kBefore.find(help[at - 1]) == std::string_view::npos)) {
      continue;
    }
    std::size_t end = at + (at + 1 < help.size() && help[at + 1] == '-' ? 2 : 1);
    // Dashes without a letter after them, such as "--" or "-5", name nothing.
    if (end >= help.size() || !letter(help[end])) continue;
    while (end < help.size() && inName(help[end])) ++end;
    const std::string name = help.substr(at, end - at);
    if (std::find(options.begin(), options.end(), name) == options.end()) options.push_back(name);
    // The loop's own step then skips the character that ended the name, which cannot be a dash.
    at = end;
  }
  return options;
}

}  // namespace packaging_test
