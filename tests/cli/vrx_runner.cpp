// Running the real `vrx` binary from a test.
#include "tests/cli/vrx_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace cli_test {
namespace {

// A child that has not ended after this long is stuck: the test fails instead of hanging.
constexpr int kStuckMilliseconds = 60'000;

// This process's environment with the locale replaced by `locale`.
std::vector<std::string> Environment(const std::string& locale) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with("LC_") || variable.starts_with("LANG")) continue;
    env.emplace_back(variable);
  }
  env.push_back("LC_ALL=" + locale);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> CommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {VRX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

void StopSignals(sigset_t& set) {
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

int WaitFor(pid_t pid) {
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return StatusOf(waitStatus);
}

// Reads `fd` into `into` once; false at its end (or on an error, which ends it too).
bool ReadSome(int fd, std::string& into) {
  std::array<char, 4096> chunk;
  const ssize_t n = ::read(fd, chunk.data(), chunk.size());
  if (n > 0) {
    into.append(chunk.data(), static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && errno == EINTR;
}

}  // namespace

Vrx::Vrx(const std::vector<std::string>& arguments, const std::string& locale,
         const std::vector<std::string>& wrapper) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // A user's shell: the stop signals act, even where this test runs with them ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t stopSignals;
  StopSignals(stopSignals);
  posix_spawnattr_setsigdefault(&attributes, &stopSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> argv = wrapper;
  for (const std::string& word : CommandLine(arguments)) argv.push_back(word);
  std::vector<std::string> env = Environment(locale);
  const int rc = ::posix_spawnp(&pid_, argv[0].c_str(), &actions, &attributes,
                                Pointers(argv).data(), Pointers(env).data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error(std::string("cannot start vrx: ") + std::strerror(rc));
  }
  out_ = out[0];
  err_ = err[0];
}

Vrx::~Vrx() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

bool Vrx::Running() const {
  siginfo_t info{};
  info.si_pid = 0;
  return pid_ > 0 &&
         ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

Outcome Vrx::Wait() {
  Outcome outcome;
  std::array<pollfd, 2> fds = {{{out_, POLLIN, 0}, {err_, POLLIN, 0}}};
  std::array<std::string*, 2> into = {&outcome.out, &outcome.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const int ready = ::poll(fds.data(), fds.size(), kStuckMilliseconds);
    if (ready == 0) {
      ::kill(pid_, SIGKILL);
      outcome.err += "\n[vrx was stuck and killed]";
      break;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      if (!ReadSome(fds[i].fd, *into[i])) fds[i].fd = -1;
    }
  }
  outcome.status = WaitFor(pid_);
  pid_ = -1;
  return outcome;
}

Outcome RunVrx(const std::vector<std::string>& arguments, const std::string& locale) {
  return Vrx(arguments, locale).Wait();
}

Outcome RunVrxOnTerminal(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<std::string> argv = CommandLine(arguments);
  std::vector<std::string> env = Environment(kUtf8Locale);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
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
  outcome.status = WaitFor(pid);
  return outcome;
}

}  // namespace cli_test
