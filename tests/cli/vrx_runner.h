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

// Two throwaway users a test acts as besides this one (as root): "nobody", and a user id that no
// account has. Each is its own group, and belongs to no other.
inline constexpr unsigned kFirstOtherUser = 65534;
inline constexpr unsigned kSecondOtherUser = 65533;

// Runs `vrx` to its end as the user `user` (setpriv(1)), from a copy of the binary in a folder
// that every user may enter: the build's own may be a folder only its owner can (root's home,
// any mktemp -d). Nothing where that cannot be (see NoOtherUserForVrx).
std::optional<Outcome> RunVrxAs(unsigned user, const std::vector<std::string>& arguments);

// Why `vrx` cannot run as another user here (not root; Windows; no copy of the binary can be
// put where others reach it; no setpriv), or empty.
std::string NoOtherUserForVrx();

// The wrapper (for Vrx) that starts vrx with the system call faults of the fault shim built for
// the tests: "nolock" (every lock call fails with ENOLCK, as on some network and FUSE file
// systems), "truncate-same" (a truncate to the length a file has fails with EPERM, as a FUSE
// FAT driver answers). Empty where the shim cannot be used (see NoFaultShim).
std::vector<std::string> WithFaults(const std::string& faults);
std::string NoFaultShim();

// Runs `vrx` with a pseudo-terminal as its standard input, output and error, typing `input`
// (as a user at the keyboard would, line by line). `out` holds everything the terminal showed,
// the echo of the input included; `err` stays empty. Nothing where no pseudo-terminal can be
// had (a root without /dev/pts): the caller skips, saying why (NoTerminalReason()).
std::optional<Outcome> RunVrxOnTerminal(const std::vector<std::string>& arguments,
                                        const std::string& input);

// Why the last RunVrxOnTerminal that gave nothing could not get a pseudo-terminal.
std::string NoTerminalReason();

}  // namespace cli_test
