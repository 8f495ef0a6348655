// Reading many ranges of one file in their order, with several reads under way at once where the
// file's reads are slow (a card, a disk, a share) and one at a time where they are quick.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/files/files.h"

namespace files {

struct ReadRange {
  std::uint64_t offset = 0;
  std::size_t length = 0;
};

class ReadAhead {
 public:
  struct Options {
    // Reads under way at once, at most. Readers that take several requests at once (UAS, NVMe,
    // a network share) gain from a few; a reader that takes one at a time loses nothing.
    std::size_t inFlight = 8;
    // Reads that take longer than this on average came from the device, not the page cache.
    std::chrono::microseconds slowRead{100};
    // Reads go ahead once this many groups of kGroup have been slow; before, each is made when
    // it is asked for, so that reads from the page cache pay for no thread. 0: ahead from the
    // start.
    int slowGroupsBeforeAhead = 2;
  };
  static constexpr std::size_t kGroup = 8;

  // Reads `count` ranges of `file`, the i-th being rangeOf(i), none longer than `maxLength`.
  // `file` and `rangeOf` must outlive this object; rangeOf may be called on any thread.
  ReadAhead(InputFile& file, std::size_t count, std::function<ReadRange(std::size_t)> rangeOf,
            std::size_t maxLength, Options options);
  ReadAhead(InputFile& file, std::size_t count, std::function<ReadRange(std::size_t)> rangeOf,
            std::size_t maxLength)
      : ReadAhead(file, count, std::move(rangeOf), maxLength, Options()) {}
  // Waits for the reads under way; those not yet taken are left unread.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  struct Read {
    // The bytes read, fewer than the range only where the file ends; nothing when the read
    // failed (InputFile::ReadAt).
    std::optional<std::size_t> got;
    std::span<const std::uint8_t> bytes;  // the first *got bytes; valid until the next Next()
  };
  // The next range, in order: the i-th call gives range i. At most `count` calls.
  Read Next();

  // Whether reads went ahead (for the benchmark and the tests).
  bool WentAhead() const { return !workers_.empty(); }

 private:
  struct Slot {
    std::size_t index = 0;
    bool done = false;
    std::optional<std::size_t> got;
  };
  std::span<std::uint8_t> BytesOf(std::size_t slot);
  Read ReadHere();
  void GoAhead();
  void Work(InputFile file);

  InputFile& file_;
  const std::size_t count_;
  const std::function<ReadRange(std::size_t)> rangeOf_;
  const std::size_t maxLength_;
  const Options options_;
  std::size_t next_ = 0;                              // the index the next call of Next() returns
  std::chrono::steady_clock::time_point groupStart_;  // of the reads timed together
  int slowGroups_ = 0;
  // Range i is read into slot i % ring_ of maxLength bytes, and stays there until the call of
  // Next() after the one that returned it.
  const std::size_t ring_;
  std::unique_ptr<std::uint8_t[]> bytes_;

  // Once reads go ahead: the state of each slot, guarded by mutex_.
  static constexpr std::size_t kNobody = SIZE_MAX;
  std::mutex mutex_;
  std::condition_variable space_;  // a slot was freed, or the workers are to stop
  std::condition_variable ready_;  // the range Next() waits for was read
  std::size_t waitingFor_ = kNobody;
  std::vector<Slot> slots_;
  std::size_t taken_ = 0;  // the next index a worker takes
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace files
