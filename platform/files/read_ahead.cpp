// Reading many ranges of one file in order, several at once where its reads are slow.
#include "platform/files/read_ahead.h"

#include <algorithm>
#include <system_error>

namespace files {

ReadAhead::ReadAhead(InputFile& file, std::size_t count,
                     std::function<ReadRange(std::size_t)> rangeOf, std::size_t maxLength,
                     Options options)
    : file_(file),
      count_(count),
      rangeOf_(std::move(rangeOf)),
      maxLength_(maxLength),
      options_(options),
      ring_(std::max<std::size_t>(1, options.inFlight) + 1),
      bytes_(new std::uint8_t[ring_ * maxLength]) {
  if (options_.slowGroupsBeforeAhead <= 0) GoAhead();
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  space_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::span<std::uint8_t> ReadAhead::BytesOf(std::size_t slot) {
  return {bytes_.get() + slot * maxLength_, maxLength_};
}

ReadAhead::Read ReadAhead::ReadHere() {
  const std::size_t index = next_++;
  const ReadRange range = rangeOf_(index);
  const std::span<std::uint8_t> into =
      BytesOf(index % ring_).first(std::min(range.length, maxLength_));
  const std::optional<std::size_t> got = file_.ReadAt(range.offset, into);
  // Timed a group at a time: reading the clock costs more than a read from the page cache.
  if (next_ % kGroup == 0) {
    const auto now = std::chrono::steady_clock::now();
    if (next_ > kGroup && now - groupStart_ > kGroup * options_.slowRead &&
        ++slowGroups_ == options_.slowGroupsBeforeAhead) {
      GoAhead();
    }
    groupStart_ = now;
  }
  return {got, into.first(got.value_or(0))};
}

// Starts the workers, from the range after the one last read here. Each reads through a file of
// its own; where none can be had, reads stay one at a time.
void ReadAhead::GoAhead() {
  if (options_.inFlight < 2 || next_ >= count_) return;
  std::vector<InputFile> files;
  for (std::size_t i = 0; i < options_.inFlight; ++i) {
    std::optional<InputFile> again = file_.OpenAgain();
    if (!again) return;
    files.push_back(std::move(*again));
  }
  slots_.assign(ring_, {});
  taken_ = next_;
  // A process short of threads or of address space for their stacks reads with those it got,
  // or one read at a time.
  try {
    for (InputFile& file : files) {
      workers_.emplace_back([this](InputFile own) { Work(std::move(own)); }, std::move(file));
    }
  } catch (const std::system_error&) {
  }
}

void ReadAhead::Work(InputFile file) {
  const std::size_t inFlight = options_.inFlight;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The ring has a slot more than reads under way: the one whose bytes Next() returned last,
    // freed by the next call.
    space_.wait(lock, [&] { return stopping_ || taken_ >= count_ || taken_ < next_ + inFlight; });
    if (stopping_ || taken_ >= count_) return;
    const std::size_t index = taken_++;
    Slot& slot = slots_[index % ring_];
    slot = {index, false, std::nullopt};
    lock.unlock();
    const ReadRange range = rangeOf_(index);
    const std::span<std::uint8_t> into =
        BytesOf(index % ring_).first(std::min(range.length, maxLength_));
    const std::optional<std::size_t> got = file.ReadAt(range.offset, into);
    lock.lock();
    slot.got = got;
    slot.done = true;
    if (index == waitingFor_) ready_.notify_one();
  }
}

ReadAhead::Read ReadAhead::Next() {
  if (workers_.empty()) return ReadHere();
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t index = next_++;  // frees the slot of the range returned before
  space_.notify_one();
  Slot& slot = slots_[index % ring_];
  if (!(slot.done && slot.index == index)) {
    waitingFor_ = index;
    ready_.wait(lock, [&] { return slot.done && slot.index == index; });
    waitingFor_ = kNobody;
  }
  return {slot.got, BytesOf(index % ring_).first(slot.got.value_or(0))};
}

}  // namespace files
