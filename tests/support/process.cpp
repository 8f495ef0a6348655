// Running a program from a test.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

// Starts a child with its two outputs on pipes, gathers both while it runs and turns its end into
// one number. The constructor spawns, Wait reads until both pipes end and then reaps, and the
// destructor kills and reaps a child that was not waited for. A positive pid_ marks a child not
// yet reaped; Wait sets it back to -1, so that Kill, Running and the destructor leave a finished
// one alone.
extern char** environ;

namespace testing_support {
namespace {

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

std::vector<std::string> ThisEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  // The pointers reach into the strings, which must outlive them and stay unchanged meanwhile.
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void StopSignals(sigset_t& set) {
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
}

int WaitFor(pid_t pid) {
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return StatusOf(waitStatus);
}

bool ReadSome(int fd, std::string& into) {
  std::array<char, 4096> chunk;
  const ssize_t n = ::read(fd, chunk.data(), chunk.size());
  if (n > 0) {
    into.append(chunk.data(), static_cast<std::size_t>(n));
    return true;
  }
  // An interrupted read is not the end, so the caller is told to try again.
  return n < 0 && errno == EINTR;
}

Program::Program(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    : name_(std::filesystem::path(argv.at(0)).filename().string()) {
  int out[2];
  int err[2];
  // Close-on-exec keeps these ends out of other children, where a stray write end would hold the
  // pipe open; the dup2 copies made below lose the flag and so reach this child.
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
  std::vector<std::string> args = argv;
  std::vector<std::string> variables = env;
  // Looked up on PATH when the name has no slash, as a shell does.
  const int rc = ::posix_spawnp(&pid_, args[0].c_str(), &actions, &attributes,
                                Pointers(args).data(), Pointers(variables).data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // The destructor does not run for a constructor that throws, so the read ends are closed here.
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  out_ = out[0];
  err_ = err[0];
}

Program::~Program() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void Program::Kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

bool Program::Running() const {
  siginfo_t info{};
  info.si_pid = 0;
  // WNOWAIT leaves an ended child for Wait to reap; with WNOHANG, an si_pid still 0 means that it
  // runs on.
  return pid_ > 0 &&
         ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

Outcome Program::Wait() {
  Outcome outcome;
  std::array<pollfd, 2> fds = {{{out_, POLLIN, 0}, {err_, POLLIN, 0}}};
  std::array<std::string*, 2> into = {&outcome.out, &outcome.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // Both pipes are watched together, since a child blocked on a full pipe would never end. The
    // time limit starts anew with each poll, so it measures silence.
    const int ready = ::poll(fds.data(), fds.size(), kStuckMilliseconds);
    if (ready == 0) {
      ::kill(pid_, SIGKILL);
      outcome.err += "\n[" + name_ + " was stuck and killed]";
      break;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // poll skips a negative descriptor, so an ended pipe drops out while the other is still
      // read.
      if (!ReadSome(fds[i].fd, *into[i])) fds[i].fd = -1;
    }
  }
  outcome.status = WaitFor(pid_);
  pid_ = -1;
  return outcome;
}

bool SendSignal(pid_t pid, int signal) {
  return ::kill(pid, signal) == 0;
}

Outcome RunProgram(const std::vector<std::string>& argv) {
  return RunProgram(argv, EnvironmentWith({}, {}));
}

Outcome RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  return Program(argv, env).Wait();
}

}  // namespace testing_support
