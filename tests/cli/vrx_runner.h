// Running the real `vrx` binary from a test: its standard output, standard error and exit
// status, with standard input from /dev/null, or on a pseudo-terminal that answers for a user.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cli_test {

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// The locale the child runs in, unless a test says otherwise: the texts are then exact UTF-8.
inline constexpr const char* kUtf8Locale = "C.UTF-8";

// `vrx` started with `arguments` in `locale` (LC_ALL), standard input from /dev/null, its
// outputs collected until it ends. With a `wrapper` (a program found on PATH and its words, such
// as {"prlimit", "--as=100000000", "--"}), that program is started with vrx's command line.
class Vrx {
 public:
  explicit Vrx(const std::vector<std::string>& arguments, const std::string& locale = kUtf8Locale,
               const std::vector<std::string>& wrapper = {});
  ~Vrx();  // a child still running is killed
  Vrx(const Vrx&) = delete;
  Vrx& operator=(const Vrx&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether it has not ended yet.
  bool Running() const;
  // Collects the outputs and waits for the end.
  Outcome Wait();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Runs `vrx` to its end.
Outcome RunVrx(const std::vector<std::string>& arguments, const std::string& locale = kUtf8Locale);

// Runs `vrx` with a pseudo-terminal as its standard input, output and error, typing `input`
// (as a user at the keyboard would, line by line). `out` holds everything the terminal showed,
// the echo of the input included; `err` stays empty.
Outcome RunVrxOnTerminal(const std::vector<std::string>& arguments, const std::string& input);

}  // namespace cli_test
