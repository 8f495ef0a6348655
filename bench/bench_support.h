// What the benchmark programs share: their command line (FOLDER [DISKS] [RUNS]), a way out on
// failure, and file descriptors closed when they go.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "container/layout.h"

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

}  // namespace bench
