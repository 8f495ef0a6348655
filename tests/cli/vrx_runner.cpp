// Running the real `vrx` binary from a test.
#include "tests/cli/vrx_runner.h"

#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/support/unprivileged.h"

namespace cli_test {
namespace {

// This process's environment with the locale replaced by `locale`.
std::vector<std::string> Environment(const std::string& locale) {
  // LC_ALL outranks LANG and the other LC_ variables, so setting it alone fixes the locale. The
  // LANG pattern also covers LANGUAGE, which gettext would consult even before LC_ALL.
  return testing_support::EnvironmentWith({"LC_*", "LANG*"}, {"LC_ALL=" + locale});
}

// The binary's path comes first: RunVrxOnTerminal hands argv[0] to execve, which searches no PATH.
std::vector<std::string> CommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {VRX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

}  // namespace

Vrx::Vrx(const std::vector<std::string>& arguments, const std::string& locale,
         const std::vector<std::string>& wrapper) {
  // The wrapper's words go in front, so its program is the one started and vrx becomes its
  // argument: with WithFaults("nolock") the line reads env, the settings, vrx, then "list" and so
  // on. An empty wrapper starts vrx directly.
  std::vector<std::string> argv = wrapper;
  for (const std::string& word : CommandLine(arguments)) argv.push_back(word);
  program_ = std::make_unique<testing_support::Program>(argv, Environment(locale));
}

Outcome RunVrx(const std::vector<std::string>& arguments, const std::string& locale) {
  return Vrx(arguments, locale).Wait();
}

#ifdef _WIN32

std::optional<Outcome> RunVrxAs(unsigned, const std::vector<std::string>&) {
  return std::nullopt;
}

std::string NoOtherUserForVrx() {
  return testing_support::NoOtherUser();
}

// An empty wrapper would run vrx with no faults at all, so a test must ask NoFaultShim first and
// skip.
std::vector<std::string> WithFaults(const std::string&) {
  return {};
}

std::string NoFaultShim() {
  return "the fault shim is preloaded into Linux programs (LD_PRELOAD): the Linux run injects "
         "the faults";
}

#else

// Test programs that inject no faults are built without the shim.
#ifndef VREK_FAULT_SHIM
#define VREK_FAULT_SHIM ""
#endif

namespace {

// A folder under one that every user may enter, holding a copy of vrx every user may run; gone
// with the test program.
class SharedVrx {
 public:
  // Takes the first base folder where every step succeeds. A failure throws nothing: it leaves
  // binary_ empty and the reason in why_, which NoOtherUserForVrx passes on.
  SharedVrx() {
    for (const char* base : {"/tmp", "/var/tmp", "/dev/shm"}) {
      std::string folder = std::string(base) + "/vrek-vrx-XXXXXX";
      // mkdtemp writes the final name over the X's in `folder` itself, and makes the folder with
      // mode 0700.
      if (::mkdtemp(folder.data()) == nullptr) continue;
      std::error_code ec;
      const std::filesystem::path copy = std::filesystem::path(folder) / "vrx";
      std::filesystem::copy_file(VRX_BINARY, copy, ec);
      // Without 0755 on the folder, other users could not pass through it to the copy. chmod is
      // used because the umask does not cut it down.
      if (!ec && ::chmod(folder.c_str(), 0755) == 0 && ::chmod(copy.c_str(), 0755) == 0) {
        folder_ = folder;
        binary_ = copy.string();
        return;
      }
      std::filesystem::remove_all(folder, ec);
    }
    why_ = "no folder that every user may enter takes a copy of vrx";
  }
  ~SharedVrx() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Binary() const { return binary_; }
  const std::string& Why() const { return why_; }

 private:
  std::string folder_;
  std::string binary_;
  std::string why_;
};

// Made at the first call and shared by the later ones, so a program that never runs vrx as another
// user copies nothing.
const SharedVrx& SharedCopy() {
  static const SharedVrx shared;
  return shared;
}

}  // namespace

// The result is empty when RunVrxAs can work. NoOtherUser is asked first, so no copy is made where
// switching users is impossible anyway.
std::string NoOtherUserForVrx() {
  if (std::string why = testing_support::NoOtherUser(); !why.empty()) return why;
  if (!SharedCopy().Why().empty()) return SharedCopy().Why();
  if (::access("/usr/bin/setpriv", X_OK) != 0) return "setpriv(1) of util-linux is missing";
  return {};
}

// The group gets the same number as the user, and the supplementary groups are dropped, since they
// could still give access that this user should not have.
std::optional<Outcome> RunVrxAs(unsigned user, const std::vector<std::string>& arguments) {
  if (!NoOtherUserForVrx().empty()) return std::nullopt;
  const std::string id = std::to_string(user);
  std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
                                   "--clear-groups", SharedCopy().Binary()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // setpriv replaces itself with vrx, so the status waited for is that of vrx.
  return testing_support::Program(argv, Environment(kUtf8Locale)).Wait();
}

// env sets the variables for vrx alone; the test program itself runs without the shim.
std::vector<std::string> WithFaults(const std::string& faults) {
  if (!NoFaultShim().empty()) return {};
  // A sanitized vrx wants its runtime first among the libraries; the shim comes first here.
  return {"env", std::string("LD_PRELOAD=") + VREK_FAULT_SHIM, "VREK_FAULTS=" + faults,
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

std::string NoFaultShim() {
  return ::access(VREK_FAULT_SHIM, R_OK) == 0 ? std::string() : "the fault shim was not built";
}

#endif

namespace {
// Written when RunVrxOnTerminal returns nullopt and not cleared by a later success, so it has
// meaning only right after such a failure.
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
  // The child gets the terminal as its input, output and error output. Both outputs therefore
  // arrive mixed in outcome.out, and outcome.err stays empty.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    noTerminalReason = std::string("no pseudo-terminal can be had here (forkpty: ") +
                       std::strerror(errno) + "; is /dev/pts mounted?)";
    return std::nullopt;
  }
  if (pid == 0) {
    // Ignored signals stay ignored across execve, unlike handlers, so vrx would inherit them from
    // the test program.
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
    // The limit starts anew with each poll: it bounds how long vrx may be silent, not its whole
    // run.
    const int ready = ::poll(&fd, 1, kStuckMilliseconds);
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      // The mark goes into the output, so that a failed comparison shows why the text ends there.
      outcome.out += "\n[vrx was stuck and killed]";
      break;
    }
    if (ready < 0 && errno == EINTR) continue;
    // The end of the child's side shows as an error (EIO) on ours.
    if (ready < 0 || !ReadSome(master, outcome.out)) break;
  }
  ::close(master);
  // Reaps the child on every way out of the loop, the killed one included.
  outcome.status = WaitFor(pid);
  return outcome;
}

#endif

}  // namespace cli_test
