// Reading many ranges of a file in order, one at a time and several at once: the bytes of every
// range as the file holds them, short where it ends, a failed read in its own place.
#include "platform/files/read_ahead.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/same_bytes.h"
#include "tests/support/system_files.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using files::ReadAhead;
using files::ReadRange;
using namespace std::chrono_literals;
using testing_support::PrintTo;

struct ModeCase {
  const char* name;
  ReadAhead::Options options;
  bool ahead;  // whether reads go ahead
};

const ModeCase kModes[] = {
    {"OneAtATimeWhileReadsAreQuick", {8, std::chrono::hours(1), 2}, false},
    {"AheadFromTheStart", {8, 100us, 0}, true},
    {"AheadOnceTwoGroupsWereSlow", {8, 0us, 2}, true},
    {"TwoInFlight", {2, 0us, 0}, true},
    {"OneInFlightNeverGoesAhead", {1, 0us, 0}, false},
};

class ReadAheadModes : public ::testing::TestWithParam<ModeCase> {
 protected:
  TempDir dir_;
  fs::path path_ = dir_ / "ranges.bin";
};

// Ranges of three lengths along the file, then one across its end and two beyond it.
TEST_P(ReadAheadModes, EveryRangeInOrderAsTheFileHoldsIt) {
  const Bytes file = Pattern(400'000, 7);
  WriteBytes(path_, file);
  std::vector<ReadRange> ranges;
  for (std::size_t i = 0; i < 200; ++i) ranges.push_back({i * 1'500, 1'024 + (i % 3) * 700});
  ranges.push_back({file.size() - 100, 1'024});
  ranges.push_back({file.size(), 1'024});
  ranges.push_back({file.size() + 5'000, 512});
  auto in = files::InputFile::Open(path_);
  ASSERT_TRUE(in);

  ReadAhead reads(
      *in, ranges.size(), [&](std::size_t i) { return ranges[i]; }, 2'424, GetParam().options);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    SCOPED_TRACE(i);
    const ReadAhead::Read read = reads.Next();
    ASSERT_TRUE(read.got.has_value());
    const Bytes expected = Slice(file, ranges[i].offset, ranges[i].length);
    EXPECT_EQ(*read.got, expected.size());
    EXPECT_TRUE(SameBytes(Bytes(read.bytes.begin(), read.bytes.end()), expected));
  }
  EXPECT_EQ(reads.WentAhead(), GetParam().ahead);
}

// A range longer than the most asked for is read as far as that.
TEST_P(ReadAheadModes, ARangeIsCutAtTheLongestRead) {
  const Bytes file = Pattern(50'000, 8);
  WriteBytes(path_, file);
  auto in = files::InputFile::Open(path_);
  ASSERT_TRUE(in);
  ReadAhead reads(
      *in, 40,
      [](std::size_t i) {
        return ReadRange{i * 1'000, 4'096};
      },
      1'000, GetParam().options);
  for (std::size_t i = 0; i < 40; ++i) {
    const ReadAhead::Read read = reads.Next();
    ASSERT_TRUE(read.got.has_value());
    EXPECT_TRUE(
        SameBytes(Bytes(read.bytes.begin(), read.bytes.end()), Slice(file, i * 1'000, 1'000)));
  }
}

// Reads of /proc/self/mem at address 0 fail (EIO); at the address of bytes of this process
// they give those bytes. The failures come where they were asked for, and the reads after them
// still come.
TEST_P(ReadAheadModes, AFailedReadComesInItsPlaceAndTheRestStillCome) {
  const std::optional<fs::path> memory = UnreadableFile();
  if (!memory) GTEST_SKIP() << "no file here whose reads fail";
  auto in = files::InputFile::Open(*memory);
  if (!in) GTEST_SKIP() << memory->string() << " does not open as a regular file here";
  const Bytes known = Pattern(3'000, 9);
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(known.data()));
  const auto failing = [](std::size_t i) { return i % 5 == 3; };
  const auto rangeOf = [&](std::size_t i) {
    return failing(i) ? ReadRange{0, 100} : ReadRange{address + i * 10, 1'000};
  };
  {
    std::array<std::uint8_t, 100> probe;
    if (!in->ReadAt(address, probe) || in->ReadAt(0, probe)) {
      GTEST_SKIP() << "this process's memory cannot be read (or address 0 can) through "
                   << memory->string();
    }
  }

  ReadAhead reads(*in, 100, rangeOf, 1'000, GetParam().options);
  for (std::size_t i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const ReadAhead::Read read = reads.Next();
    if (failing(i)) {
      EXPECT_FALSE(read.got.has_value());
      EXPECT_TRUE(read.bytes.empty());
    } else {
      ASSERT_TRUE(read.got.has_value());
      EXPECT_TRUE(
          SameBytes(Bytes(read.bytes.begin(), read.bytes.end()), Slice(known, i * 10, 1'000)));
    }
  }
}

// The reader goes away with reads under way and ranges never asked for: it waits for the reads
// and takes no more.
TEST_P(ReadAheadModes, GoesAwayWithReadsUnderWay) {
  const Bytes file = Pattern(100'000, 10);
  WriteBytes(path_, file);
  auto in = files::InputFile::Open(path_);
  ASSERT_TRUE(in);
  for (std::size_t asked = 0; asked < 4; ++asked) {
    ReadAhead reads(
        *in, 1'000,
        [](std::size_t i) {
          return ReadRange{(i % 90) * 1'000, 1'000};
        },
        1'000, GetParam().options);
    for (std::size_t i = 0; i < asked; ++i) {
      const ReadAhead::Read read = reads.Next();
      ASSERT_TRUE(read.got.has_value());
      EXPECT_TRUE(
          SameBytes(Bytes(read.bytes.begin(), read.bytes.end()), Slice(file, i * 1'000, 1'000)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadAheadModes, ::testing::ValuesIn(kModes), RowName());

}  // namespace
