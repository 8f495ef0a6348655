// What the benchmark programs share: their command line (FOLDER [DISKS] [RUNS]), a way out on
// failure, file descriptors closed when they go, programs run with their output thrown away,
// the page cache, and medians.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "container/layout.h"
#include "platform/files/files.h"

extern "C" char** environ;

namespace bench {

[[noreturn]] inline void Die(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(1);
}

struct Options {
  std::filesystem::path folder;
  int disks = vrx::kMaxDisks;
  int runs = 5;
};

// "PROGRAM FOLDER [DISKS] [RUNS]", DISKS from `leastDisks` to kMaxDisks; dies on anything else.
inline Options ParseOptions(int argc, char** argv, const char* program, int leastDisks) {
  const std::string usage =
      std::string("usage: ") + program + " FOLDER [DISKS (default 4954)] [RUNS (default 5)]";
  if (argc < 2 || argc > 4) Die(program, usage);
  Options options;
  options.folder = argv[1];
  if (argc > 2) options.disks = std::atoi(argv[2]);
  if (argc > 3) options.runs = std::atoi(argv[3]);
  if (!std::filesystem::is_directory(options.folder)) {
    Die(program, options.folder.string() + " is no folder");
  }
  if (options.disks < leastDisks || options.disks > vrx::kMaxDisks) {
    Die(program, "DISKS must be " + std::to_string(leastDisks) + " to 4954");
  }
  if (options.runs < 1) Die(program, "RUNS must be 1 or more");
  return options;
}

struct Fd {
  explicit Fd(int descriptor) : fd(descriptor) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

// Runs `argv` (found on PATH when it names no folder) with its standard output thrown away, and
// returns its exit status, or -1 when it could not run or did not exit.
inline int RunQuietly(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Drops the file's pages from the page cache, so that the next reads come from the device.
inline bool DropFromCache(const std::filesystem::path& path) {
  const Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return false;
  ::fdatasync(in.fd);
  return ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
}

// tmpfs keeps no other copy: its pages stay in the cache, and cold figures would be warm ones.
inline bool KeepsOnlyTheCache(const std::filesystem::path& folder) {
  const std::string text = std::filesystem::weakly_canonical(folder).string();
  return text.starts_with("/dev/shm") || text.starts_with("/run");
}

// Writes a container of `disks` slots at `path`: each a header labelled "Sbirka N" at +4 with
// the flag "0" at +36, then the disk area areas[N % areas.size()] (kDataSize bytes each).
inline void WriteContainer(const char* program, const std::filesystem::path& path, int disks,
                           const std::vector<std::span<const std::uint8_t>>& areas) {
  std::error_code gone;
  std::filesystem::remove(path, gone);
  auto out = files::CreateNew(path);
  if (!out) Die(program, "cannot create " + path.string());
  std::vector<std::uint8_t> slot(vrx::kSlotSize);
  for (int i = 0; i < disks; ++i) {
    std::fill_n(slot.begin(), vrx::kHeaderSize, std::uint8_t{0});
    const std::string label = "Sbirka " + std::to_string(i);
    std::copy(label.begin(), label.end(), slot.begin() + 4);
    slot[36] = '0';
    const auto area = areas[static_cast<std::size_t>(i) % areas.size()];
    std::copy(area.begin(), area.end(), slot.begin() + vrx::kHeaderSize);
    if (!out->Write(slot)) Die(program, "cannot write " + path.string());
  }
  if (!out->Finish()) Die(program, "cannot finish " + path.string());
}

// "12.34 ms" below a second, "1.234 s " from there on, `width` characters before the unit.
inline std::string Duration(double seconds, int width = 8) {
  char text[48];
  if (seconds < 1) {
    std::snprintf(text, sizeof text, "%*.2f ms", width, seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%*.3f s ", width, seconds);
  }
  return text;
}

inline double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace bench
