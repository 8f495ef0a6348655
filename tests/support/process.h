// Running a program from a test: its standard output, standard error and exit status, with
// standard input from /dev/null (NUL on Windows), and never longer than a stuck program would
// hang the test. process.cpp for POSIX, process_windows.cpp for Windows.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// A child that has not ended after this long is stuck: the test fails instead of hanging.
inline constexpr int kStuckMilliseconds = 60'000;

// This process's environment, without the variables whose names `drop` holds (a name ending
// in '*' drops every name that begins with the rest), then with `add` ("NAME=value") added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& drop,
                                         const std::vector<std::string>& add);
// This process's environment as it is ("NAME=value"; UTF-8 on Windows).
std::vector<std::string> ThisEnvironment();

// `argv` (the program's path first) started with the environment `env`, standard input from
// /dev/null, and SIGINT, SIGTERM and SIGHUP at their defaults, as a user's shell starts it. On
// Windows the words are UTF-8, and the program gets them as its wide command line.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~Program();  // a child still running is killed
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether it has not ended yet.
  bool Running() const;
  // Ends it at once, giving it no chance to clean up, as a power cut or a crash would: SIGKILL
  // (Windows: TerminateProcess). Wait then collects what it wrote.
  void Kill();
  // Collects the outputs and waits for the end.
  Outcome Wait();

 private:
  std::string name_;
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
#ifdef _WIN32
  void* process_ = nullptr;  // the process's handle
#endif
};

// Sends `signal` to the process `pid`, as kill does. False where it cannot be sent (Windows
// has no signals between processes: Ctrl+C reaches only the programs of one console).
bool SendSignal(pid_t pid, int signal);

// Runs `argv` to its end (in this process's environment unless `env` is given).
Outcome RunProgram(const std::vector<std::string>& argv);
Outcome RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env);

#ifndef _WIN32
// The pieces a test needs to run a child its own way (on a pseudo-terminal, say).
// NULL-terminated pointers into `strings`, for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings);
// SIGINT, SIGTERM and SIGHUP.
void StopSignals(sigset_t& set);
// Waits for `pid` to end: its exit status, or 128 + the signal that ended it.
int WaitFor(pid_t pid);
// Reads `fd` into `into` once; false at its end (or on an error, which ends it too).
bool ReadSome(int fd, std::string& into);
#endif

}  // namespace testing_support
