// Two `vrx` processes changing one container at once: one changer at a time, so that every
// change reported as done is in the result, every refusal says so, and the container is always
// one of the results. Readers never wait. Trials with random staggers run on a loop-mounted
// ext4, on a tmpfs and on the disk of the temporary folder.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "container/layout.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/access_pause.h"
#include "tests/support/file_systems.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using cli_test::PrintTo;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Clock = std::chrono::steady_clock;

constexpr const char* kBusy = "the container is being changed by another program";
// A change decided on a listing that the other change made out of date.
constexpr const char* kListedChanged = "takže už neodpovídá seznamu, podle něhož byla změna zadána";

// One change, as vrx's words and as what it does to the container's letters.
struct LetterChange {
  std::vector<std::string> words;  // "@" is the container, "x.d80" the image of the folder
  std::function<std::string(std::string)> apply;
};

std::string Insert(std::string letters, std::size_t at, char letter) {
  letters.insert(std::min(at, letters.size()), 1, letter);
  return letters;
}
std::string Erase(std::string letters, std::size_t at) {
  if (at < letters.size()) letters.erase(at, 1);
  return letters;
}

// 24 virtual disks: each change copies about 21 MB, long enough for two to overlap.
const std::string kStartLetters = [] {
  std::string letters;
  for (int i = 0; i < 6; ++i) letters += "ABCD";
  return letters;
}();
const LetterChange kImport = {{"import", "@", "1", "x.d80"},
                              [](std::string s) { return Insert(std::move(s), 1, 'X'); }};
const LetterChange kDelete = {{"delete", "@", "3", "--yes"},
                              [](std::string s) { return Erase(std::move(s), 3); }};
// The same delete by the copy, and a disk written over in place, whatever the file system.
const LetterChange kDeleteByCopy = {{"delete", "@", "3", "--yes", "--copy"},
                                    [](std::string s) { return Erase(std::move(s), 3); }};
const LetterChange kReplaceInPlace = {
    {"import", "@", "5", "x.d80", "--rewrite", "--yes", "--in-place"}, [](std::string s) {
      if (s.size() > 5) s[5] = 'X';
      return s;
    }};

// The folder the container lives in, on one kind of file system.
struct Place {
  const char* name;
  std::function<std::unique_ptr<testing_support::ScopedMount>(const fs::path& dir)> mount;
};
const Place kPlaces[] = {
    {"LoopExt4",
     [](const fs::path& dir) {
       return std::make_unique<testing_support::LoopExt4>(dir / "fs.img", dir / "fs", 160);
     }},
    {"Tmpfs",
     [](const fs::path& dir) {
       return std::make_unique<testing_support::Tmpfs>(dir / "fs", "160m");
     }},
    {"TemporaryFolder", [](const fs::path&) { return nullptr; }},
};

class TwoChangers : public VrxTest, public ::testing::WithParamInterface<Place> {
 protected:
  void SetUp() override {
    mount_ = GetParam().mount(dir_.Path());
    if (mount_ && !mount_->Mounted()) GTEST_SKIP() << "cannot mount here: " << mount_->Why();
    const fs::path folder = mount_ ? dir_ / "fs" : dir_.Path();
    container_ = folder / "disky.vrx";
    copy_ = folder / "disky.vrx.new";
  }

  void Start(std::optional<Vrx>& vrx, const LetterChange& change) {
    std::vector<std::string> words;
    for (const std::string& word : change.words) {
      words.push_back(word == "@" ? container_.string() : word == "x.d80" ? InFolder(word) : word);
    }
    vrx.emplace(words);
  }

  // Trials of `one` and `other` started a few milliseconds apart, either first.
  void Trials(const LetterChange& one, const LetterChange& other);

  std::unique_ptr<testing_support::ScopedMount> mount_;
};

// The container of `letters`, from disks built once.
Bytes LettersContainer(const std::string& letters) {
  static std::map<char, Bytes> disks;
  return testing_support::OfLetters(letters, [](char letter) {
    auto [it, fresh] = disks.try_emplace(letter);
    if (fresh) it->second = Disk(letter);
    return it->second;
  });
}

// Done (0 and nothing said) or refused (1 and the refusal said: the other holds the lock, or
// changed the container since this one listed it); anything else fails the test.
bool Done(const Outcome& outcome) {
  if (outcome.status == 0 && outcome.err.empty()) return true;
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_TRUE(outcome.err.find(kBusy) != std::string::npos ||
              outcome.err.find(kListedChanged) != std::string::npos)
      << outcome.err;
  return false;
}

// Trials of the two changes started one shortly after the other, in a random order.
struct Pair {
  const char* name;
  const LetterChange* one;
  const LetterChange* other;
};
const Pair kPairs[] = {
    {"ImportAndDelete", &kImport, &kDelete},
    {"InPlaceAndByTheCopy", &kReplaceInPlace, &kDeleteByCopy},
};

TEST_P(TwoChangers, EveryChangeReportedAsDoneIsInTheResult) {
  for (const Pair& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    Trials(*pair.one, *pair.other);
  }
}

void TwoChangers::Trials(const LetterChange& one, const LetterChange& other) {
  std::mt19937 random(20240611);
  constexpr int kTrials = 10;
  int bothDone = 0;
  int overlapping = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const int stagger = std::uniform_int_distribution<int>(0, 30)(random);
    const bool importFirst = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    SCOPED_TRACE("trial " + std::to_string(trial) + ", stagger " + std::to_string(stagger) +
                 " ms, " + (importFirst ? "the one" : "the other") + " first");
    WriteBytes(container_, LettersContainer(kStartLetters));

    const LetterChange& a = importFirst ? one : other;
    const LetterChange& b = importFirst ? other : one;
    std::optional<Vrx> first;
    std::optional<Vrx> second;
    Start(first, a);
    std::this_thread::sleep_for(std::chrono::milliseconds(stagger));
    overlapping += first->Running();
    Start(second, b);
    const bool firstDone = Done(first->Wait());
    const bool secondDone = Done(second->Wait());
    bothDone += firstDone && secondDone;

    // The results the container may hold, given who said it was done.
    std::vector<std::string> results;
    if (firstDone && secondDone) {
      results = {b.apply(a.apply(kStartLetters)), a.apply(b.apply(kStartLetters))};
    } else if (firstDone || secondDone) {
      results = {(firstDone ? a : b).apply(kStartLetters)};
    } else {
      results = {kStartLetters};
    }
    const Bytes after = ReadBytes(container_);
    const bool isOne = std::any_of(results.begin(), results.end(), [&](const std::string& r) {
      return after == LettersContainer(r);
    });
    EXPECT_TRUE(isOne) << "the container is none of the results (" << after.size() << " bytes)";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(container_)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(container_.string() + ".journal")));
  }
  // How often the second came while the first was at work, and waited for it rather than
  // being refused (for the report).
  RecordProperty("trialsWithBothDone", bothDone);
  RecordProperty("trialsOverlapping", overlapping);
  std::printf("both done in %d of %d trials, %d overlapping\n", bothDone, kTrials, overlapping);
}

// The first changer is held in the middle of its copy: the second waits a moment, then is
// refused and says so; a reader neither waits nor sees a half-made container; and once the
// first goes on, its change is the result.
TEST_P(TwoChangers, SecondIsRefusedWhileTheFirstIsAtWorkAndReadersDoNotWait) {
  WriteBytes(container_, LettersContainer(kStartLetters));
  testing_support::AccessPause pause(container_, testing_support::AccessPause::Event::kRead);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();
  std::optional<Vrx> first;
  Start(first, kImport);
  ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) {
    return pid == first->Pid() && fs::exists(fs::symlink_status(copy_));
  })) << "the first change did not begin";

  const auto start = Clock::now();
  std::optional<Vrx> second;
  Start(second, kDelete);
  const Outcome refused = second->Wait();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vrx: Chyba ukládání VRX: " + container_.string() +
                             ": the container is being changed by another program. Nothing was "
                             "changed: try again when it has finished. \n");

  const auto readStart = Clock::now();
  const Outcome listed = RunVrx({"list", container_.string()});
  const Outcome exported = RunVrx({"export", container_.string(), "3", InFolder("out.d80")});
  EXPECT_LT(Clock::now() - readStart, std::chrono::milliseconds(900));
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 24);
  EXPECT_EQ(exported.status, 0) << exported.err;

  pause.Release();
  EXPECT_EQ(first->Wait().status, 0);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), LettersContainer(kImport.apply(kStartLetters))));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, TwoChangers, ::testing::ValuesIn(kPlaces), RowName());

}  // namespace
}  // namespace cli_test
