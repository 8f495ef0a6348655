// Running the real `vrx` binary from a test.
#include "tests/cli/vrx_runner.h"

#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cli_test {
namespace {

// This process's environment with the locale replaced by `locale`.
std::vector<std::string> Environment(const std::string& locale) {
  // LC_ALL outranks LANG and the other LC_ variables; "LANG*" also covers LANGUAGE, which can
  // choose message texts on its own.
  return testing_support::EnvironmentWith({"LC_*", "LANG*"}, {"LC_ALL=" + locale});
}

std::vector<std::string> CommandLine(const std::vector<std::string>& arguments) {
  // The terminal run hands this word to execve, which does not search PATH, so VRX_BINARY must be
  // a path.
  std::vector<std::string> argv = {VRX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

}  // namespace

Vrx::Vrx(const std::vector<std::string>& arguments, const std::string& locale,
         const std::vector<std::string>& wrapper) {
  // The wrapper's words come first and so name the program to start: {"prlimit", "--"} with
  // {"list", "a.vrx"} becomes prlimit -- VRX_BINARY list a.vrx. An empty wrapper leaves vrx in
  // front.
  std::vector<std::string> argv = wrapper;
  for (const std::string& word : CommandLine(arguments)) argv.push_back(word);
  program_ = std::make_unique<testing_support::Program>(argv, Environment(locale));
}

Outcome RunVrx(const std::vector<std::string>& arguments, const std::string& locale) {
  return Vrx(arguments, locale).Wait();
}

namespace {
// Set when RunVrxOnTerminal gives nothing and not cleared by a later run that works, so read it
// right after a nullopt.
std::string noTerminalReason;
}  // namespace

std::string NoTerminalReason() {
  return noTerminalReason;
}

#ifdef _WIN32

std::optional<Outcome> RunVrxOnTerminal(const std::vector<std::string>&, const std::string&) {
  noTerminalReason =
      "no console can be had for a test here (Wine gives none without a window: its pseudo "
      "console is none); the Linux run answers on a pseudo-terminal";
  return std::nullopt;
}

#else

std::optional<Outcome> RunVrxOnTerminal(const std::vector<std::string>& arguments,
                                        const std::string& input) {
  using testing_support::kStuckMilliseconds;
  using testing_support::Pointers;
  using testing_support::ReadSome;
  using testing_support::StopSignals;
  using testing_support::WaitFor;
  std::vector<std::string> argv = CommandLine(arguments);
  std::vector<std::string> env = Environment(kUtf8Locale);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    noTerminalReason = std::string("no pseudo-terminal can be had here (forkpty: ") +
                       std::strerror(errno) + "; is /dev/pts mounted?)";
    return std::nullopt;
  }
  if (pid == 0) {
    // Ignored signals stay ignored across execve, so a parent that ignores a stop signal would
    // pass that on to vrx. sigismember gives -1 for a number that is no signal, hence the
    // comparison with 1.
    sigset_t stopSignals;
    StopSignals(stopSignals);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (sigismember(&stopSignals, signal) == 1) ::signal(signal, SIG_DFL);
    }
    ::execve(argv[0].c_str(), Pointers(argv).data(), Pointers(env).data());
    ::_exit(127);
  }
  // Typed ahead: the terminal keeps the lines until vrx reads them.
  if (::write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    ::kill(pid, SIGKILL);
  }
  Outcome outcome;
  pollfd fd = {master, POLLIN, 0};
  for (;;) {
    // The limit starts anew with each wait: it ends a silent child, not one that keeps writing.
    const int ready = ::poll(&fd, 1, kStuckMilliseconds);
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      outcome.out += "\n[vrx was stuck and killed]";
      break;
    }
    if (ready < 0 && errno == EINTR) continue;
    // The end of the child's side shows as an error (EIO) on ours.
    if (ready < 0 || !ReadSome(master, outcome.out)) break;
  }
  ::close(master);
  // Every way out of the loop comes here, after a kill too, so the child is reaped. The master is
  // closed first, which hangs up the terminal for a child still using it.
  outcome.status = WaitFor(pid);
  return outcome;
}

#endif

}  // namespace cli_test
