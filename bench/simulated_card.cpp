// A card made of nbdkit's delay filter and nbdfuse.
#include "bench/simulated_card.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_support.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Walks PATH one folder at a time and stops at the first where the program may be executed. The
// bound is `<=` and `end` is capped at the length, so the last folder, with no colon after it, is
// tried too: for "/a:/b" `from` goes 0, 3, 6, and 6 is past the length 5.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t from = 0; from <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', from), folders.size());
    if (::access((folders.substr(from, end - from) + "/" + program).c_str(), X_OK) == 0) {
      return true;
    }
    from = end + 1;
  }
  return false;
}

// Starts `argv` with its output and errors going to `log`; -1 when it cannot start.
pid_t Spawn(std::vector<std::string> argv, const fs::path& log) {
  // posix_spawnp wants a null-terminated array of writable char pointers. These point into `argv`,
  // the function's own copy, which must stay unchanged until the spawn returns.
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the opening of the log: actions run in the order added, and the duplicate shares
  // the log's file offset, so output and errors don't overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// A file that cannot be opened gives an empty string, so an error message built with it merely
// lacks the log's text.
std::string Text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string MissingCard() {
  if (!OnPath("nbdkit")) return "nbdkit is missing (apt-get install nbdkit)";
  if (!OnPath("nbdfuse")) return "nbdfuse is missing (apt-get install libnbd-bin)";
  if (!OnPath("fusermount3")) return "fusermount3 is missing (apt-get install fuse3)";
  // Opening the device shows more than its presence would: the open also fails when permission or
  // the kernel's support is lacking.
  const Fd fuse(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
  if (fuse.fd < 0) return "/dev/fuse cannot be opened here (no FUSE in this system or container)";
  return {};
}

std::optional<SimulatedCard> SimulatedCard::Start(const fs::path& backing, const fs::path& at,
                                                  Options options, std::string& why) {
  std::error_code error;
  fs::remove(at, error);
  std::ofstream(at).close();  // nbdfuse mounts the card over a regular file
  const fs::path ready = at.string() + ".pid";
  const fs::path log = at.string() + ".log";
  const fs::path reads = at.string() + ".reads";
  // A pid file left by an earlier run would pass for this one's sign of readiness in the loop
  // below.
  fs::remove(ready, error);
  fs::remove(reads, error);
  // Everything after --command is nbdkit's own command line, so nbdfuse's options and the mount
  // point must come before it.
  std::vector<std::string> argv = {
      "nbdfuse", "-P", ready.string(),       at.string(), "--command",
      "nbdkit",  "-s", "--exit-with-parent", "-t",        std::to_string(options.threads)};
  // Filters apply in the order given, the first nearest the client, so the log sees each request
  // before the delay does.
  if (options.logReads) argv.push_back("--filter=log");
  for (const char* word : {"--filter=delay", "file"}) argv.push_back(word);
  argv.push_back(backing.string());
  argv.push_back("rdelay=1ms");
  if (options.logReads) argv.push_back("logfile=" + reads.string());
  const pid_t pid = Spawn(argv, log);
  if (pid < 0) {
    why = "nbdfuse could not be started";
    return std::nullopt;
  }
  // Made before the wait, so that every return below, the timeout's included, runs the destructor,
  // which unmounts and reaps the process.
  SimulatedCard card(at, options.logReads ? reads : fs::path(), pid);
  for (int waited = 0; waited < 200; ++waited) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // waitpid has already reaped the process; -1 keeps the destructor from waiting for or
      // signalling a pid that may since belong to another.
      card.pid_ = -1;
      why = "nbdfuse ended at once: " + Text(log);
      return std::nullopt;
    }
    // `at` stays an empty file until the mount covers it, so the matching size shows that the
    // container is being served there.
    if (fs::exists(ready, error) && fs::file_size(at, error) == fs::file_size(backing)) {
      return card;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  why = "the card did not come up within 20 seconds: " + Text(log);
  return std::nullopt;
}

// Leaves -1 in the source, whose destructor then returns at once: only one object ever unmounts
// the card.
SimulatedCard::SimulatedCard(SimulatedCard&& other) noexcept
    : at_(std::move(other.at_)), log_(std::move(other.log_)), pid_(std::exchange(other.pid_, -1)) {}

SimulatedCard::~SimulatedCard() {
  if (pid_ < 0) return;
  // A program that still has the file open keeps it busy for a moment.
  for (int tries = 0; tries < 50; ++tries) {
    if (RunQuietly({"fusermount3", "-u", "-q", at_.string()}) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int status = 0;
  // Up to 10 seconds (100 waits of 100 ms) for nbdfuse to end by itself, after at most about 5
  // seconds of unmount tries, before it is signalled.
  for (int waited = 0; waited < 100; ++waited) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid_, SIGTERM);  // our own nbdfuse, which did not end when unmounted
  ::waitpid(pid_, &status, 0);
}

long SimulatedCard::Reads() const {
  // Each request is logged twice, as it comes and as it is answered ("...Read").
  std::ifstream in(log_);
  long reads = 0;
  for (std::string line; std::getline(in, line);) {
    // The leading space picks the request alone: " Read id=1" counts, "...Read id=1" doesn't.
    // Without a readable log the count stays 0.
    if (line.find(" Read id=") != std::string::npos) ++reads;
  }
  return reads;
}

}  // namespace bench
