// An SD card in a USB reader, made of Debian's packages for the benchmark: nbdkit's file plugin
// serves a container through its delay filter (every read waits 1 ms; -t sets how many requests
// it serves at once), and nbdfuse mounts that as a regular file over an empty one. The kernel
// drops the file's pages at every open (nbdfuse asks for no kernel cache), so that each program
// finds nothing in the page cache, as on the first open of the day; within one open a page read
// twice is read once, as from a real card.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// Why no card can be made here ("nbdfuse is missing (apt-get install libnbd-bin)", "/dev/fuse
// cannot be opened"), or empty when one can.
std::string MissingCard();

class SimulatedCard {
 public:
  struct Options {
    int threads = 1;        // requests nbdkit serves at once: 1 as a card reader, 16 as UAS
    bool logReads = false;  // nbdkit's log filter counts the read requests (slower)
  };

  // Serves `backing` as the file `at`, which is made an empty regular file first (its folder
  // holds what is written beside the container: a change's journal). Nothing, and `why` says
  // why, when the card does not come up within 20 seconds.
  static std::optional<SimulatedCard> Start(const std::filesystem::path& backing,
                                            const std::filesystem::path& at, Options options,
                                            std::string& why);
  SimulatedCard(SimulatedCard&& other) noexcept;
  SimulatedCard& operator=(SimulatedCard&&) = delete;
  SimulatedCard(const SimulatedCard&) = delete;
  ~SimulatedCard();  // unmounts it, and nbdkit ends with nbdfuse

  const std::filesystem::path& Path() const { return at_; }
  // The read requests nbdkit has served so far (with Options::logReads).
  long Reads() const;

 private:
  SimulatedCard(std::filesystem::path at, std::filesystem::path log, pid_t pid)
      : at_(std::move(at)), log_(std::move(log)), pid_(pid) {}
  std::filesystem::path at_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
};

}  // namespace bench
