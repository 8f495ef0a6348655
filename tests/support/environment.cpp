// The environment a test gives a program: this process's, with variables dropped and added.
#include <string_view>

#include "tests/support/process.h"

namespace testing_support {
namespace {

// Filters this process's variables by name, then appends the additions; a pattern ending in '*'
// matches by prefix, so "LC_*" drops LC_ALL, while "PATH" drops PATH alone.
bool Dropped(std::string_view variable, const std::vector<std::string>& drop) {
  const std::string_view name = variable.substr(0, variable.find('='));
  for (const std::string& pattern : drop) {
    if (!pattern.empty() && pattern.back() == '*') {
      if (name.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1))) return true;
    } else if (name == pattern) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& drop,
                                         const std::vector<std::string>& add) {
  std::vector<std::string> env;
  for (const std::string& variable : ThisEnvironment()) {
    if (!Dropped(variable, drop)) env.push_back(variable);
  }
  // Added after the filter, so `drop` does not touch these; a variable both kept and added appears
  // twice.
  env.insert(env.end(), add.begin(), add.end());
  return env;
}

}  // namespace testing_support
