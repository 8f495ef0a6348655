// What a program's --help promises, read from its text: the synopsis lines and the options.
#pragma once

#include <string>
#include <vector>

namespace packaging_test {

// The lines of `help` that show how to call `program`: those whose first word, after a leading
// "Usage:" and blanks, is the program's name; blanks inside them folded to one.
std::vector<std::string> SynopsisLines(const std::string& help, const std::string& program);

// Every option that `help` names ("--json", "-platform"): a word of one or two dashes and a
// letter, standing at the start of a line or after a blank, "[", "(", "'" or ",".
std::vector<std::string> OptionsNamed(const std::string& help);

// `text` with every run of white space folded to one blank, and none at either end.
std::string Folded(const std::string& text);

}  // namespace packaging_test
