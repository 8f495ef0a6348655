// Recovery at the open of a container from journals written by hand: a change cut off is undone
// to the byte only when its journal proves that it belongs to the bytes in front of it (its
// lengths, and every block it writes old or new but one torn page), a damaged or incomplete
// journal of ours removed without touching the container, anything else left alone and named,
// and none rolled back while another changer holds the lock; journals of the earlier version.
#include <filesystem>
#include <functional>
#include <string>

#include "container/change_lock.h"
#include "container/journal.h"
#include "container/rewrite.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/hand_journal.h"
#include "tests/support/system_files.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;
using testing_support::HandJournal;
using testing_support::JournalBytes;
using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::Repeated;
using testing_support::Slice;
using testing_support::WriteBytes;
using vrx::RecoveryKind;

// The container before the change that was cut off: four whole disks.
const Bytes kOld = MakeContainer(4, 0, 5);
const Bytes kNew = Pattern(3 * kSlot, 6);     // the bytes the change was writing
const Bytes kOther = MakeContainer(4, 0, 9);  // a card cloned from the same base, used since

// A page of the cache inside disk 2, where a write cut off may have torn the bytes.
constexpr std::size_t kTornPage = 4096 * 500;

enum class Outcome {
  kUndone,     // the journal is applied and removed
  kDiscarded,  // an incomplete journal of ours: removed, the container as it is
  kIgnored,    // left alone and named: no journal of these bytes
};

// A change cut off: what the container holds now, and the journal that stands beside it.
struct CutCase {
  const char* name;
  std::function<Bytes()> now;
  std::function<Bytes()> journal;
  Outcome outcome;
  std::function<Bytes()> undone = [] { return kOld; };  // the container after an undo
};

// Disk 2 of kOld with kNew's first disk written over [from, to) of it.
Bytes Written(std::size_t from, std::size_t to) {
  const Bytes disk = Disk(kOld, 2);
  return Cat({Slice(disk, 0, from), Slice(kNew, from, to - from), Slice(disk, to, kSlot - to)});
}
Bytes WithDisk2(const Bytes& container, const Bytes& disk) {
  return Cat({Slice(container, 0, 2 * kSlot), disk, Disk(container, 3)});
}
// Bytes [at, at + length) of `container` made garbage.
Bytes Garbled(Bytes container, std::size_t at, std::size_t length) {
  const Bytes garbage = Pattern(length, 99);
  std::copy(garbage.begin(), garbage.end(), container.begin() + static_cast<std::ptrdiff_t>(at));
  return container;
}

// A replace of disk 2 by kNew's first disk.
HandJournal ReplaceJournal() {
  HandJournal journal;
  journal.oldLength = journal.newLength = kOld.size();
  journal.written = {{2 * kSlot, Slice(kNew, 0, kSlot)}};
  journal.ranges = {{2 * kSlot, Disk(kOld, 2)}};
  return journal;
}
// Two disks of kNew appended.
HandJournal AppendJournal() {
  HandJournal journal;
  journal.oldLength = kOld.size();
  journal.newLength = kOld.size() + 2 * kSlot;
  journal.written = {{kOld.size(), Slice(kNew, 0, 2 * kSlot)}};
  return journal;
}
// The last disk deleted.
HandJournal DeleteJournal() {
  HandJournal journal;
  journal.oldLength = kOld.size();
  journal.newLength = 3 * kSlot;
  journal.ranges = {{3 * kSlot, Disk(kOld, 3)}};
  return journal;
}
// The same changes in the journal of the earlier version: anchors, no checksums.
HandJournal Earlier(HandJournal journal, std::vector<HandJournal::Anchor> anchors) {
  journal.version = 1;
  journal.written.clear();
  journal.anchors = std::move(anchors);
  return journal;
}
Bytes Damaged(Bytes bytes, std::size_t at) {
  bytes[at] ^= 0x01;
  return bytes;
}
std::function<Bytes()> Of(HandJournal (*make)()) {
  return [make] { return JournalBytes(make()); };
}

// In the middle of disk 2: the change's torn page.
const std::size_t kTornAt = kTornPage;
static_assert(kTornPage > 2 * kSlot && kTornPage + 8192 < 3 * kSlot);

const CutCase kCutCases[] = {
    // ----- Proven: the container holds this change's old or new bytes -----
    {"ReplaceCutOff", [] { return WithDisk2(kOld, Written(0, 400'000)); }, Of(ReplaceJournal),
     Outcome::kUndone},
    {"ReplaceWrittenWholeBeforeTheJournalWent",
     [] { return WithDisk2(kOld, Slice(kNew, 0, kSlot)); }, Of(ReplaceJournal), Outcome::kUndone},
    {"ReplaceNotBegun", [] { return kOld; }, Of(ReplaceJournal), Outcome::kUndone},
    {"ReplaceTornWithinOnePage",
     [] { return Garbled(WithDisk2(kOld, Written(0, kTornAt - 2 * kSlot)), kTornAt, 3'000); },
     Of(ReplaceJournal), Outcome::kUndone},
    {"AppendCutOff",
     [] {
       return Cat({kOld, Slice(kNew, 0, kSlot + 300'000), Repeated(kSlot - 300'000, 0)});
     },
     Of(AppendJournal), Outcome::kUndone},
    {"AppendNotBegun", [] { return kOld; }, Of(AppendJournal), Outcome::kUndone},
    {"DeleteOfTheLastCutOff", [] { return Slice(kOld, 0, 3 * kSlot); }, Of(DeleteJournal),
     Outcome::kUndone},
    {"DeleteNotBegun", [] { return kOld; }, Of(DeleteJournal), Outcome::kUndone},
    // A clone whose disk 2 is the base's: the undo puts back the bytes it holds.
    {"CloneWithTheSameDisk", [] { return WithDisk2(kOther, Disk(kOld, 2)); }, Of(ReplaceJournal),
     Outcome::kUndone, [] { return WithDisk2(kOther, Disk(kOld, 2)); }},
    // ----- Not proven: never applied -----
    {"ReplaceTornInTwoPages",
     [] {
       const Bytes torn = Garbled(WithDisk2(kOld, Written(0, kTornAt - 2 * kSlot)), kTornAt, 3'000);
       return Garbled(torn, kTornAt + 8'192, 100);
     },
     Of(ReplaceJournal), Outcome::kIgnored},
    {"CloneWithAnotherDisk", [] { return kOther; }, Of(ReplaceJournal), Outcome::kIgnored},
    {"AnotherLength",
     [] {
       return Cat({kOld, Disk(kOld, 0)});
     },
     Of(ReplaceJournal), Outcome::kIgnored},
    {"AppendBetweenItsLengths",
     [] {
       return Cat({kOld, Slice(kNew, 0, kSlot)});
     },
     Of(AppendJournal), Outcome::kIgnored},
    {"AppendOverOtherDisks",
     [] {
       return Cat({kOld, Pattern(2 * kSlot, 9)});
     },
     Of(AppendJournal), Outcome::kIgnored},
    {"DeleteNotBegunOfAnotherLastDisk",
     [] {
       return Cat({Slice(kOld, 0, 3 * kSlot), Disk(kOther, 3)});
     },
     Of(DeleteJournal), Outcome::kIgnored},
    {"ChangesNothing", [] { return kOld; },
     [] {
       HandJournal journal;
       journal.oldLength = journal.newLength = kOld.size();
       return JournalBytes(journal);
     },
     Outcome::kIgnored},
    // ----- The earlier version: undone as before, where either of its lengths matches -----
    {"EarlierReplaceCutOff", [] { return WithDisk2(kOld, Written(0, 400'000)); },
     [] {
       return JournalBytes(Earlier(ReplaceJournal(), {HandJournal::Of(kOld, 0, 65'536),
                                                      HandJournal::Of(kOld, 3 * kSlot, 1'000)}));
     },
     Outcome::kUndone},
    {"EarlierAppendWhole",
     [] {
       return Cat({kOld, Slice(kNew, 0, 2 * kSlot)});
     },
     [] { return JournalBytes(Earlier(AppendJournal(), {HandJournal::Of(kOld, 0, 65'536)})); },
     Outcome::kUndone},
    {"EarlierDeleteOfTheLastCutOff", [] { return Slice(kOld, 0, 3 * kSlot); },
     [] { return JournalBytes(Earlier(DeleteJournal(), {})); }, Outcome::kUndone},
    {"EarlierFromAnEmptyFile", [] { return kOld; },
     [] {
       HandJournal journal;
       journal.version = 1;
       journal.newLength = kOld.size();
       return JournalBytes(journal);
     },
     Outcome::kUndone, [] { return Bytes{}; }},
    {"EarlierAppendBetweenItsLengths",
     [] {
       return Cat({kOld, Slice(kNew, 0, kSlot)});
     },
     [] { return JournalBytes(Earlier(AppendJournal(), {HandJournal::Of(kOld, 0, 65'536)})); },
     Outcome::kIgnored},
    {"EarlierOfAnotherFile", [] { return kOther; },
     [] { return JournalBytes(Earlier(ReplaceJournal(), {HandJournal::Of(kOld, 0, 65'536)})); },
     Outcome::kIgnored},
    // A file on a disk image, well formed, that would cut the container to nothing.
    {"EarlierFromNothingToAnyLength", [] { return kOld; },
     [] {
       HandJournal journal;
       journal.version = 1;
       journal.newLength = std::uint64_t{1} << 40;
       return JournalBytes(journal);
     },
     Outcome::kIgnored},
    // ----- Damaged or cut off while being written: the container was not touched yet -----
    {"WrongChecksum", [] { return WithDisk2(kOld, Written(0, 400'000)); },
     [] { return Damaged(JournalBytes(ReplaceJournal()), 300'000); }, Outcome::kDiscarded},
    {"WrongChecksumInTheHeader", [] { return kOld; },
     [] { return Damaged(JournalBytes(ReplaceJournal()), 9); }, Outcome::kDiscarded},
    {"WrongBlockChecksum", [] { return kOld; },
     [] { return Damaged(JournalBytes(ReplaceJournal()), 80); }, Outcome::kDiscarded},
    {"Truncated", [] { return kOld; },
     [] { return Slice(JournalBytes(ReplaceJournal()), 0, 500'000); }, Outcome::kDiscarded},
    {"TruncatedInTheHeader", [] { return kOld; },
     [] { return Slice(JournalBytes(ReplaceJournal()), 0, 20); }, Outcome::kDiscarded},
    {"TruncatedInTheMark", [] { return kOld; },
     [] { return Slice(JournalBytes(ReplaceJournal()), 0, 5); }, Outcome::kDiscarded},
    {"Empty", [] { return kOld; }, [] { return Bytes{}; }, Outcome::kDiscarded},
    {"LongerThanItSays", [] { return kOld; },
     [] {
       return Cat({JournalBytes(ReplaceJournal()), Bytes(7, 0)});
     },
     Outcome::kDiscarded},
    // ----- Not a journal of ours at all: left alone -----
    {"NoJournalAtAll", [] { return kOld; }, [] { return Pattern(5'000, 3); }, Outcome::kIgnored},
    {"OfALaterVersion", [] { return kOld; },
     [] {
       Bytes bytes = JournalBytes(ReplaceJournal());
       bytes[7] = '3';
       return bytes;
     },
     Outcome::kIgnored},
};

class Recovery : public Workspace, public ::testing::WithParamInterface<CutCase> {
 protected:
  fs::path journal_ = dir_ / "disks.vrx.journal";
};

TEST_P(Recovery, AtTheOpenOfTheContainer) {
  const CutCase& row = GetParam();
  const Bytes now = row.now();
  const Bytes journal = row.journal();
  WriteBytes(container_, now);
  WriteBytes(journal_, journal);
  fs::permissions(journal_, fs::perms(0600));

  const vrx::Recovery recovery = vrx::RecoverContainer(container_);

  const std::vector<vrx::Failure> namedIt = {
      vrx::Failure{vrx::FailureKind::kForeignJournal, -1, journal_}};
  switch (row.outcome) {
    case Outcome::kUndone:
      EXPECT_EQ(recovery.kind, RecoveryKind::kUndone);
      EXPECT_TRUE(SameBytes(ReadBytes(container_), row.undone()));
      EXPECT_FALSE(fs::exists(journal_));
      break;
    case Outcome::kDiscarded:
      EXPECT_EQ(recovery.kind, RecoveryKind::kDiscarded);
      EXPECT_TRUE(SameBytes(ReadBytes(container_), now));
      EXPECT_FALSE(fs::exists(journal_));
      break;
    case Outcome::kIgnored:
      EXPECT_EQ(recovery.kind, RecoveryKind::kNothing);
      EXPECT_EQ(recovery.ignored, namedIt);
      EXPECT_TRUE(SameBytes(ReadBytes(container_), now));
      EXPECT_TRUE(SameBytes(ReadBytes(journal_), journal));
      break;
  }
  // A second open finds nothing more to do, or names the same file again.
  const vrx::Recovery again = vrx::RecoverContainer(container_);
  EXPECT_EQ(again.kind, RecoveryKind::kNothing);
  EXPECT_EQ(again.ignored,
            row.outcome == Outcome::kIgnored ? namedIt : std::vector<vrx::Failure>{});
}

INSTANTIATE_TEST_SUITE_P(Journals, Recovery, ::testing::ValuesIn(kCutCases), RowName());

class JournalBeside : public Workspace {
 protected:
  fs::path journal_ = dir_ / "disks.vrx.journal";
  fs::path second_ = dir_ / "disks.vrx.journal-2";
};

// The start of a change deals with the journal first: a change cut off is undone, and the change
// goes on from the container as it was.
TEST_F(JournalBeside, ChangeUndoesTheCutOffChangeFirst) {
  for (const vrx::WriteWay way : {vrx::WriteWay::kCopy, vrx::WriteWay::kInPlace}) {
    SCOPED_TRACE(way == vrx::WriteWay::kCopy ? "by the copy" : "in place");
    WriteBytes(container_, WithDisk2(kOld, Written(0, 400'000)));
    WriteBytes(journal_, JournalBytes(ReplaceJournal()));
    vrx::ChangeOptions options;
    options.way = way;
    std::vector<RecoveryKind> told;
    options.recovered = [&](const vrx::Recovery& recovery) { told.push_back(recovery.kind); };
    const Bytes slot = SlotImage();

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, {}, options),
              vrx::Failure{});
    EXPECT_EQ(told, std::vector<RecoveryKind>{RecoveryKind::kUndone});
    EXPECT_TRUE(
        SameBytes(ReadBytes(container_), Cat({Disk(kOld, 0), slot, From(kOld, 2 * kSlot)})));
    EXPECT_FALSE(fs::exists(journal_));
  }
}

// What proves no change of these bytes is never applied and blocks no change: one in place
// takes the journal's next name, and leaves the file as it found it.
TEST_F(JournalBeside, OneThatDoesNotMatchBlocksNoChange) {
  const Bytes journal = JournalBytes(ReplaceJournal());
  for (const vrx::WriteWay way : {vrx::WriteWay::kCopy, vrx::WriteWay::kInPlace}) {
    SCOPED_TRACE(way == vrx::WriteWay::kCopy ? "by the copy" : "in place");
    WriteBytes(container_, kOther);
    WriteBytes(journal_, journal);
    vrx::ChangeOptions options;
    options.way = way;
    std::vector<vrx::Failure> told;
    options.recovered = [&](const vrx::Recovery& recovery) { told = recovery.ignored; };
    bool journalTaken = false;
    const vrx::ProgressFn look = [&](std::uint64_t, std::uint64_t) {
      journalTaken = journalTaken || fs::exists(second_);
      return true;
    };
    const Bytes slot = SlotImage();

    EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, look, options),
              vrx::Failure{});
    EXPECT_EQ(told, (std::vector<vrx::Failure>{{vrx::FailureKind::kForeignJournal, -1, journal_}}));
    EXPECT_TRUE(
        SameBytes(ReadBytes(container_), Cat({Disk(kOther, 0), slot, From(kOther, 2 * kSlot)})));
    EXPECT_EQ(journalTaken, way == vrx::WriteWay::kInPlace);
    EXPECT_FALSE(fs::exists(second_));
    EXPECT_TRUE(SameBytes(ReadBytes(journal_), journal));
  }
  EXPECT_EQ(vrx::MoveDisk(container_, 0, 2), vrx::Failure{});
  EXPECT_TRUE(SameBytes(ReadBytes(journal_), journal));
}

// While another changer holds the lock, the journal is its own, of a change under way.
TEST_F(JournalBeside, IsNeverRolledBackWhileAnotherChangerHoldsTheLock) {
  const Bytes now = WithDisk2(kOld, Written(0, 400'000));
  WriteBytes(container_, now);
  WriteBytes(journal_, JournalBytes(ReplaceJournal()));
  {
    vrx::LockedContainer other = vrx::LockForChange(container_);
    ASSERT_TRUE(other.lock.has_value());
    EXPECT_EQ(vrx::RecoverContainer(container_).kind, RecoveryKind::kBusy);
    EXPECT_TRUE(SameBytes(ReadBytes(container_), now));
    EXPECT_TRUE(fs::exists(journal_));
  }
  EXPECT_EQ(vrx::RecoverContainer(container_).kind, RecoveryKind::kUndone);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), kOld));
}

// A folder at the journal's name is not ours: named, and a change in place takes the next name.
TEST_F(JournalBeside, FolderAtItsNameIsNamedAndPassedBy) {
  WriteBytes(container_, kOld);
  fs::create_directory(journal_);
  vrx::ChangeOptions inPlace;
  inPlace.way = vrx::WriteWay::kInPlace;
  const std::uint64_t before = testing_support::FileNumberOf(container_);

  const vrx::Recovery recovery = vrx::RecoverContainer(container_);
  EXPECT_EQ(recovery.kind, RecoveryKind::kNothing);
  EXPECT_EQ(recovery.ignored,
            (std::vector<vrx::Failure>{{vrx::FailureKind::kUntrustedJournal, -1, journal_}}));
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, {}, inPlace),
            vrx::Failure{});
  EXPECT_EQ(testing_support::FileNumberOf(container_), before);
  EXPECT_TRUE(
      SameBytes(ReadBytes(container_), Cat({Disk(kOld, 0), SlotImage(), From(kOld, 2 * kSlot)})));
  EXPECT_TRUE(fs::is_directory(journal_));
  EXPECT_FALSE(fs::exists(second_));
}

}  // namespace
}  // namespace rewrite_test
