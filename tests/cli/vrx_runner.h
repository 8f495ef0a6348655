// Running the real `vrx` binary from a test: its standard output, standard error and exit
// status, with standard input from /dev/null, or on a pseudo-terminal that answers for a user.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace cli_test {

using testing_support::Outcome;

// The locale the child runs in, unless a test says otherwise: the texts are then exact UTF-8.
inline constexpr const char* kUtf8Locale = "C.UTF-8";

// `vrx` started with `arguments` in `locale` (LC_ALL), standard input from /dev/null, its
// outputs collected until it ends. With a `wrapper` (a program found on PATH and its words, such
// as {"prlimit", "--as=100000000", "--"}), that program is started with vrx's command line.
class Vrx {
 public:
  explicit Vrx(const std::vector<std::string>& arguments, const std::string& locale = kUtf8Locale,
               const std::vector<std::string>& wrapper = {});

  pid_t Pid() const { return program_->Pid(); }
  // Whether it has not ended yet.
  bool Running() const { return program_->Running(); }
  // Ends it at once (see Program::Kill).
  void Kill() { program_->Kill(); }
  // Collects the outputs and waits for the end.
  Outcome Wait() { return program_->Wait(); }

 private:
  std::unique_ptr<testing_support::Program> program_;  // a child still running is killed
};

// Runs `vrx` to its end.
Outcome RunVrx(const std::vector<std::string>& arguments, const std::string& locale = kUtf8Locale);

// Runs `vrx` with a pseudo-terminal as its standard input, output and error, typing `input`
// (as a user at the keyboard would, line by line). `out` holds everything the terminal showed,
// the echo of the input included; `err` stays empty. Nothing where no pseudo-terminal can be
// had (a root without /dev/pts): the caller skips, saying why (NoTerminalReason()).
std::optional<Outcome> RunVrxOnTerminal(const std::vector<std::string>& arguments,
                                        const std::string& input);

// Why the last RunVrxOnTerminal that gave nothing could not get a pseudo-terminal.
std::string NoTerminalReason();

}  // namespace cli_test
