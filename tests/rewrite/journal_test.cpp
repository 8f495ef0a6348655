// Recovery at the open of a container from journals written by hand: a change cut off is undone
// to the byte, a damaged or incomplete journal removed without touching the container, one of
// another file left alone, and none rolled back while another changer holds the lock.
#include <filesystem>
#include <functional>
#include <string>

#include "container/change_lock.h"
#include "container/journal.h"
#include "container/rewrite.h"
#include "tests/rewrite/rewrite_fixture.h"
#include "tests/support/hand_journal.h"

namespace rewrite_test {
namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;
using testing_support::HandJournal;
using testing_support::JournalBytes;
using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using vrx::RecoveryKind;

// The container before the change that was cut off: four whole disks.
const Bytes kOld = MakeContainer(4, 0, 5);
const Bytes kNew = Pattern(3 * kSlot, 6);  // the bytes the change was writing

// A change cut off: what the container holds now, and the journal that stands beside it.
struct CutCase {
  const char* name;
  std::function<Bytes()> now;
  std::function<Bytes()> journal;
  RecoveryKind kind;  // what the recovery does
  bool undone;        // the container is kOld afterwards (else it stays as it is now)
  bool journalStays;
};

// A replace of disk 2, cut off in its middle.
Bytes HalfReplaced() {
  return Cat({Slice(kOld, 0, 2 * kSlot), Slice(kNew, 0, 400'000),
              Slice(kOld, 2 * kSlot + 400'000, 2 * kSlot - 400'000)});
}
HandJournal ReplaceJournal() {
  HandJournal journal;
  journal.oldLength = journal.newLength = kOld.size();
  journal.anchors = {HandJournal::Of(kOld, 0, 65'536), HandJournal::Of(kOld, 3 * kSlot, 1'000)};
  journal.ranges = {{2 * kSlot, Disk(kOld, 2)}};
  return journal;
}
Bytes Damaged(Bytes bytes, std::size_t at) {
  bytes[at] ^= 0x01;
  return bytes;
}

const CutCase kCutCases[] = {
    {"ReplaceCutOff", HalfReplaced, [] { return JournalBytes(ReplaceJournal()); },
     RecoveryKind::kUndone, true, false},
    {"ReplaceWrittenWholeBeforeTheJournalWent",
     [] {
       return Cat({Slice(kOld, 0, 2 * kSlot), Slice(kNew, 0, kSlot), Disk(kOld, 3)});
     },
     [] { return JournalBytes(ReplaceJournal()); }, RecoveryKind::kUndone, true, false},
    {"AppendCutOff",
     [] {
       return Cat({kOld, Slice(kNew, 0, kSlot + 300'000)});
     },
     [] {
       HandJournal journal;
       journal.oldLength = kOld.size();
       journal.newLength = kOld.size() + 2 * kSlot;
       journal.anchors = {HandJournal::Of(kOld, 0, 65'536)};
       return JournalBytes(journal);
     },
     RecoveryKind::kUndone, true, false},
    {"DeleteOfTheLastCutOff", [] { return Slice(kOld, 0, 3 * kSlot); },
     [] {
       HandJournal journal;
       journal.oldLength = kOld.size();
       journal.newLength = 3 * kSlot;
       journal.ranges = {{3 * kSlot, Disk(kOld, 3)}};
       return JournalBytes(journal);
     },
     RecoveryKind::kUndone, true, false},
    {"EveryByteOfTheContainerSaved", [] { return Pattern(kOld.size(), 6); },
     [] {
       HandJournal journal;
       journal.oldLength = journal.newLength = kOld.size();
       journal.ranges = {{0, Slice(kOld, 0, kSlot)}, {kSlot, Slice(kOld, kSlot, 3 * kSlot)}};
       return JournalBytes(journal);
     },
     RecoveryKind::kUndone, true, false},
    // Damaged or cut off while being written: the container was not touched yet.
    {"WrongChecksum", HalfReplaced, [] { return Damaged(JournalBytes(ReplaceJournal()), 100'000); },
     RecoveryKind::kDiscarded, false, false},
    {"WrongChecksumInTheHeader", HalfReplaced,
     [] { return Damaged(JournalBytes(ReplaceJournal()), 9); }, RecoveryKind::kDiscarded, false,
     false},
    {"Truncated", HalfReplaced, [] { return Slice(JournalBytes(ReplaceJournal()), 0, 500'000); },
     RecoveryKind::kDiscarded, false, false},
    {"TruncatedInTheHeader", HalfReplaced,
     [] { return Slice(JournalBytes(ReplaceJournal()), 0, 20); }, RecoveryKind::kDiscarded, false,
     false},
    {"Empty", HalfReplaced, [] { return Bytes{}; }, RecoveryKind::kDiscarded, false, false},
    {"LongerThanItSays", HalfReplaced,
     [] {
       return Cat({JournalBytes(ReplaceJournal()), Bytes(7, 0)});
     },
     RecoveryKind::kDiscarded, false, false},
    {"NoJournalAtAll", HalfReplaced, [] { return Pattern(5'000, 3); }, RecoveryKind::kDiscarded,
     false, false},
    // Whole and right, but of another file: left alone.
    {"AnotherFilesBytes", [] { return MakeContainer(4, 0, 9); },
     [] { return JournalBytes(ReplaceJournal()); }, RecoveryKind::kForeign, false, true},
    {"AnotherFilesLength",
     [] {
       return Cat({kOld, Disk(kOld, 0)});
     },
     [] { return JournalBytes(ReplaceJournal()); }, RecoveryKind::kForeign, false, true},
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

  const vrx::Recovery recovery = vrx::RecoverContainer(container_);

  EXPECT_EQ(recovery.kind, row.kind);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), row.undone ? kOld : now));
  ASSERT_EQ(fs::exists(journal_), row.journalStays);
  if (row.journalStays) {
    EXPECT_TRUE(SameBytes(ReadBytes(journal_), journal));
    EXPECT_EQ(recovery.journal, journal_);
  }
  // A second open finds nothing more to do, or the same journal of another file.
  EXPECT_EQ(vrx::RecoverContainer(container_).kind,
            row.journalStays ? RecoveryKind::kForeign : RecoveryKind::kNothing);
}

INSTANTIATE_TEST_SUITE_P(Journals, Recovery, ::testing::ValuesIn(kCutCases), RowName());

class JournalBeside : public Workspace {
 protected:
  fs::path journal_ = dir_ / "disks.vrx.journal";
};

// The start of a change deals with the journal first: a change cut off is undone, and the change
// goes on from the container as it was; a journal of another file refuses the change.
TEST_F(JournalBeside, ChangeUndoesTheCutOffChangeFirst) {
  for (const vrx::WriteWay way : {vrx::WriteWay::kCopy, vrx::WriteWay::kInPlace}) {
    SCOPED_TRACE(way == vrx::WriteWay::kCopy ? "by the copy" : "in place");
    WriteBytes(container_, HalfReplaced());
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

TEST_F(JournalBeside, OfAnotherFileRefusesEveryChange) {
  const Bytes other = MakeContainer(4, 0, 9);
  WriteBytes(container_, other);
  const Bytes journal = JournalBytes(ReplaceJournal());
  WriteBytes(journal_, journal);

  const vrx::Failure refused = vrx::RewriteContainer(container_, Buffer(), vrx::rmInsert, 0, 0);
  EXPECT_EQ(refused, (vrx::Failure{vrx::FailureKind::kForeignJournal, -1, journal_}));
  EXPECT_EQ(vrx::MoveDisk(container_, 0, 2).kind, vrx::FailureKind::kForeignJournal);
  EXPECT_TRUE(SameBytes(ReadBytes(container_), other));
  EXPECT_TRUE(SameBytes(ReadBytes(journal_), journal));
}

// While another changer holds the lock, the journal is its own, of a change under way.
TEST_F(JournalBeside, IsNeverRolledBackWhileAnotherChangerHoldsTheLock) {
  const Bytes now = HalfReplaced();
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

// A folder at the journal's name is no journal: the listing says nothing of it, and a change
// in place cannot make its journal there, so it changes nothing.
TEST_F(JournalBeside, FolderAtItsNameRefusesAChangeInPlace) {
  WriteBytes(container_, kOld);
  fs::create_directory(journal_);
  vrx::ChangeOptions inPlace;
  inPlace.way = vrx::WriteWay::kInPlace;

  EXPECT_EQ(vrx::RecoverContainer(container_).kind, RecoveryKind::kNothing);
  EXPECT_EQ(vrx::RewriteContainer(container_, Buffer(), vrx::rmReplace, 1, 0, {}, inPlace),
            (vrx::Failure{vrx::FailureKind::kOpenJournal, -1, journal_}));
  EXPECT_TRUE(SameBytes(ReadBytes(container_), kOld));
  EXPECT_TRUE(fs::is_directory(journal_));
}

}  // namespace
}  // namespace rewrite_test
