// Changes in place through the real binary: killed at random moments and at chosen ones, then
// any command, and the container is the old one or the new one with no journal left; a failing
// write, a full card and a journal that cannot be made; what vrx says of a journal it finds;
// and a change refused when another program changed the container since it was listed.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "container/change_lock.h"
#include "container/layout.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/access_pause.h"
#include "tests/support/file_systems.h"
#include "tests/support/hand_journal.h"
#include "tests/support/system_files.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using cli_test::PrintTo;
using testing_support::AccessPause;
using testing_support::Cat;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using Clock = std::chrono::steady_clock;

constexpr const char* kUndone = " was interrupted and has been undone. ";

// The container of the kill trials: sixteen disks.
const std::string kStart = "ABCDABCDABCDABCD";

// One change in place, as vrx's words ("@" the container, "x.d80" an image of the folder) and
// the container it leaves.
struct KillCase {
  const char* name;
  std::vector<std::string> words;
  std::string after;
  bool saves;  // its journal holds old bytes (an append's holds none)
};
const KillCase kKillCases[] = {
    {"Replace",
     {"import", "@", "5", "x.d80", "--rewrite", "--yes", "--in-place"},
     "ABCDAXCDABCDABCD",
     true},
    {"Append", {"import", "@", "40", "x.d80", "--in-place"}, "ABCDABCDABCDABCDX", false},
    {"DeleteTheLast", {"delete", "@", "15", "--yes", "--in-place"}, "ABCDABCDABCDABC", true},
    {"Batch",
     {"import", "@", "12", "x.d80", "y.d80", "z.d80", "x.d80", "y.d80", "z.d80", "--rewrite",
      "--yes", "--in-place"},
     "ABCDABCDABCDXYZXYZ",
     true},
};

// The commands that may come next: each opens the container, and so finds a journal.
const std::vector<std::vector<std::string>> kNextCommands = {
    {"list", "@"}, {"verify", "@"}, {"export", "@", "3", "out.d80"}, {"delete", "@", "99"}};

class Killed : public VrxTest, public ::testing::WithParamInterface<KillCase> {
 protected:
  std::vector<std::string> Words(const std::vector<std::string>& words) const {
    std::vector<std::string> out;
    for (const std::string& word : words) {
      out.push_back(word == "@"              ? container_.string()
                    : word.ends_with(".d80") ? InFolder(word)
                                             : word);
    }
    return out;
  }

  // After a kill: runs the next command, and says whether the container is the old one (false)
  // or the new one (true); fails the test when it is neither, or a journal or copy is left.
  // `undone` counts the commands that said they undid a change.
  bool NextCommandFinds(const std::vector<std::string>& next, int& undone) {
    const Outcome outcome = RunVrx(Words(next));
    const Bytes after = Container();
    const bool isNew = after == new_;
    EXPECT_TRUE(isNew || after == old_)
        << "neither the old nor the new container (" << after.size() << " bytes); " << outcome.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(journal_)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));
    if (outcome.err.find(kUndone) != std::string::npos) {
      ++undone;
      EXPECT_FALSE(isNew);
      // Told once.
      EXPECT_EQ(outcome.err.find(kUndone), outcome.err.rfind(kUndone)) << outcome.err;
    }
    return isNew;
  }

  fs::path journal_ = dir_ / "disky.vrx.journal";
  const Bytes old_ = Disks(kStart);
  const Bytes new_ = Disks(GetParam().after);
};

TEST_P(Killed, AtRandomMomentsLeavesTheOldOrTheNewContainer) {
  const KillCase& row = GetParam();
  // How long the change takes when nothing stops it, here: the moments are drawn from that.
  WriteBytes(container_, old_);
  const auto start = Clock::now();
  const Outcome whole = RunVrx(Words(row.words));
  const auto duration = Clock::now() - start;
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_TRUE(SameBytes(Container(), new_));

  std::mt19937 random(20260611);
  constexpr int kTrials = 24;
  int olds = 0;
  int news = 0;
  int undone = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count())(random));
    SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " +
                 std::to_string(delay.count()) + " us");
    WriteBytes(container_, old_);
    Vrx vrx(Words(row.words));
    std::this_thread::sleep_for(delay);
    vrx.Kill();
    vrx.Wait();
    (NextCommandFinds(kNextCommands[trial % kNextCommands.size()], undone) ? news : olds)++;
  }
  std::printf("%s: %d trials, %d old, %d new, %d undone by the next command (change %.1f ms)\n",
              row.name, kTrials, olds, news, undone,
              std::chrono::duration<double, std::milli>(duration).count());
  RecordProperty("old", olds);
  RecordProperty("new", news);
  RecordProperty("undone", undone);
}

// Killed at chosen moments: while it reads what the journal is to save (the journal half
// written), once the journal is durable and the container untouched (its folder's sync), and
// once the journal is gone (the folder's sync after it).
TEST_P(Killed, AtChosenMomentsLeavesTheOldOrTheNewContainer) {
  const KillCase& row = GetParam();
  struct Moment {
    const char* name;
    fs::path watched;
    AccessPause::Event event;
    int access;   // the how-manyth access of that process
    int changed;  // -1 the old container afterwards, 1 the new, 0 either (said by the next)
  };
  // The container is read by the listing, the lock and the journal; the folder is opened to
  // sync it once the journal is written, and once it is removed.
  std::vector<Moment> moments = {
      {"JournalDurable", dir_.Path(), AccessPause::Event::kOpen, 1, -1},
      {"JournalGone", dir_.Path(), AccessPause::Event::kOpen, 2, 1},
  };
  if (row.saves)
    moments.push_back({"JournalHalfWritten", container_, AccessPause::Event::kRead, 0, -1});
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    WriteBytes(container_, old_);
    AccessPause pause(moment.watched, moment.event);
    if (!pause.Ready()) GTEST_SKIP() << pause.Why();
    Vrx vrx(Words(row.words));
    int seen = 0;
    // The journal's reads of the container are the last ones: held once it exists.
    const auto held = pause.HoldWhen([&](pid_t pid) {
      if (pid != vrx.Pid()) return false;
      if (moment.access == 0) return fs::exists(fs::symlink_status(journal_));
      return ++seen == moment.access;
    });
    ASSERT_TRUE(held.has_value()) << "vrx did not come to that moment";
    vrx.Kill();
    pause.Release();
    vrx.Wait();
    int undone = 0;
    const bool isNew = NextCommandFinds({"list", "@"}, undone);
    EXPECT_EQ(isNew, moment.changed == 1);
    EXPECT_EQ(undone, std::string(moment.name) == "JournalDurable" ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Killed, ::testing::ValuesIn(kKillCases), RowName());

// ----- What vrx says of a journal it finds -----

class JournalFound : public VrxTest {
 protected:
  // A replace of disk 1 ("B") by X cut off half way, and its journal.
  void CutOffReplace() {
    const Bytes old = Disks("ABCD");
    WriteBytes(container_,
               Cat({Disk('A'), Slice(Disk('X'), 0, 300'000),
                    Slice(old, vrx::kSlotSize + 300'000, 3 * vrx::kSlotSize - 300'000)}));
    testing_support::HandJournal journal;
    journal.oldLength = journal.newLength = old.size();
    journal.written = {{vrx::kSlotSize, Disk('X')}};
    journal.ranges = {{vrx::kSlotSize, Disk('B')}};
    WriteBytes(journal_, testing_support::JournalBytes(journal));
  }

  fs::path journal_ = dir_ / "disky.vrx.journal";
};

TEST_F(JournalFound, AnyCommandUndoesTheChangeCutOffAndSaysSoOnce) {
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"list", "@"},
                                             {"export", "@", "1", "b.d80"},
                                             {"import", "@", "1", "y.d80", "--rewrite"}}) {
    SCOPED_TRACE(command[0]);
    CutOffReplace();
    const Outcome outcome = Run(command);
    EXPECT_EQ(
        outcome.err.substr(0, outcome.err.find('\n') + 1),
        "vrx: Chyba ukládání VRX: the last change to " + container_.string() + kUndone + "\n");
    EXPECT_EQ(outcome.err.find(kUndone), outcome.err.rfind(kUndone));
    EXPECT_FALSE(fs::exists(journal_));
    EXPECT_TRUE(SameBytes(Container(), Disks(command[0] == "import" ? "AYCD" : "ABCD")));
    // Nothing more to tell the next time.
    EXPECT_EQ(Run({"verify", "@"}).err, "");
  }
}

// A journal of another file (a backup copied over the container since) is never applied and
// blocks no change: named each time, left as it is, and a change in place takes the next name.
TEST_F(JournalFound, OfAnotherFileIsLeftAloneNamedAndBlocksNoChange) {
  testing_support::HandJournal journal;
  journal.oldLength = journal.newLength = 4 * vrx::kSlotSize;
  journal.written = {{vrx::kSlotSize, Disk('X')}};
  journal.ranges = {{vrx::kSlotSize, Slice(Disks("DCBA"), vrx::kSlotSize, vrx::kSlotSize)}};
  const Bytes bytes = testing_support::JournalBytes(journal);
  WriteBytes(journal_, bytes);
  const std::string said = "vrx: Chyba ukládání VRX: Soubor " + journal_.string() +
                           " neodpovídá souboru " + container_.string() +
                           " (není to záznam jeho přerušené změny), a proto nebyl použit a "
                           "zůstal, jak byl. \n";

  const Outcome listed = Run({"list", "@"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, said);
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4);
  const Outcome deleted = Run({"delete", "@", "1", "--in-place"});
  EXPECT_EQ(deleted.status, 0);
  EXPECT_EQ(deleted.err, said);
  EXPECT_TRUE(SameBytes(Container(), Disks("ACD")));
  EXPECT_TRUE(SameBytes(ReadBytes(journal_), bytes));
  EXPECT_FALSE(fs::exists(dir_ / "disky.vrx.journal-2"));
}

// Another program holds the change lock (this test process, as any changer would, with a lock
// that needs the container open for writing): its journal is of a change under way, so a
// listing leaves it alone and says nothing.
TEST_F(JournalFound, OfAChangeUnderWayIsLeftToIt) {
  CutOffReplace();
  const Bytes now = Container();
  const vrx::LockedContainer holder = vrx::LockForChange(container_);
  ASSERT_TRUE(holder.lock.has_value());
  ASSERT_TRUE(holder.lock->Held());

  const Outcome listed = Run({"list", "@"});

  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  EXPECT_TRUE(fs::exists(journal_));
  EXPECT_TRUE(SameBytes(Container(), now));
}

// ----- Faults of a change in place -----

// A write the system refuses (past the file size limit of the process, SIGXFSZ ignored): the
// append is undone and said.
TEST_F(VrxTest, FailingWriteInPlaceIsUndone) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no limit of a process's file size to make a write fail (nor has "
                  "Wine): the Linux run makes it";
#endif
  const std::string limit = std::to_string(4 * vrx::kSlotSize + 100'000);
  Vrx vrx({"import", container_.string(), "9", InFolder("x.d80"), "--in-place"}, kUtf8Locale,
          {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=" + limit + " \"$@\"", "sh"});
  const Outcome outcome = vrx.Wait();

  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("vrx: Chyba ukládání VRX: Soubor " + container_.string() +
                             " se nepodařilo zapsat, a proto byla změna vrácena. \n"),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_FALSE(fs::exists(dir_ / "disky.vrx.journal"));
}

TEST_F(VrxTest, AppendThatDoesNotFitTheCardIsRefused) {
  const testing_support::Tmpfs card(dir_ / "card", "4m");
  if (!card.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << card.Why();
  const fs::path onCard = dir_ / "card" / "disky.vrx";
  WriteBytes(onCard, Disks("ABCD"));

  const Outcome outcome =
      RunVrx({"import", onCard.string(), "9", InFolder("x.d80"), InFolder("y.d80"), "--in-place"});

  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("vrx: Chyba ukládání VRX: Na disku není dost místa pro soubor " +
                             onCard.string() + ". \n"),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(SameBytes(ReadBytes(onCard), Disks("ABCD")));
  EXPECT_FALSE(fs::exists(dir_ / "card" / "disky.vrx.journal"));
}

// Something that is not ours at the journal's name (a folder) is named, and the change in place
// takes the journal's next name.
TEST_F(VrxTest, FolderAtTheJournalsNameIsNamedAndPassedBy) {
  const fs::path folder = dir_ / "disky.vrx.journal";
  fs::create_directory(folder);
  const std::uint64_t before = testing_support::FileNumberOf(container_);

  const Outcome outcome = Run({"delete", "@", "3", "--yes", "--in-place"});

  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "vrx: Chyba ukládání VRX: Soubor " + folder.string() +
                             " nezapsal tento program (patří jinému uživateli, smějí do něj "
                             "zapisovat i jiní nebo to není obyčejný soubor), a proto nebyl "
                             "použit a zůstal, jak byl. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABC")));
  EXPECT_EQ(testing_support::FileNumberOf(container_), before);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(dir_ / "disky.vrx.journal-2"));
}

// A folder the user may not write: no journal can be made there, so nothing changes in place.
TEST_F(VrxTest, JournalThatCannotBeMadeChangesNothing) {
  if (const std::string why = NoOtherUserForVrx(); !why.empty()) GTEST_SKIP() << why;
#ifndef _WIN32
  ASSERT_EQ(::chown(container_.c_str(), kFirstOtherUser, kFirstOtherUser), 0);
  fs::permissions(dir_.Path(), fs::perms(0755));

  const std::optional<Outcome> outcome =
      RunVrxAs(kFirstOtherUser, {"delete", container_.string(), "3", "--yes", "--in-place"});

  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->status, 1);
  EXPECT_EQ(outcome->err, "vrx: Chyba ukládání VRX: Soubor " + container_.string() +
                              ".journal (záznam pro vrácení změny) se nepodařilo vytvořit, a "
                              "proto změna nebyla provedena. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
#endif
}

// ----- An export beside a change in place -----

// A change in place under way (held once its journal is durable, the lock its own): an export of
// the disk it writes waits for it, and refused after a few seconds writes nothing; once the
// change is done the export is whole.
TEST_F(VrxTest, ExportWaitsForAChangeInPlaceAndNeverWritesAMix) {
  AccessPause pause(dir_.Path(), AccessPause::Event::kOpen);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();
  Vrx changing(
      {"import", container_.string(), "1", InFolder("x.d80"), "--rewrite", "--yes", "--in-place"});
  ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) { return pid == changing.Pid(); }))
      << "vrx did not come to its journal";
  const fs::path out = dir_ / "out.d80";

  const Outcome refused = Run({"export", "@", "1", out.string()});

  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(
      refused.err,
      "vrx: Chyba ukládání D80: Virtuální disketa 1 se během exportu stále měnila (zapisuje do "
      "ní jiný program), a proto nebyla exportována. Zkuste to znovu. \n");
  EXPECT_FALSE(fs::exists(out));
  pause.Release();
  ASSERT_EQ(changing.Wait().status, 0);
  const Outcome exported = Run({"export", "@", "1", out.string()});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(SameBytes(ReadBytes(out), ImageOf('X')));
}

// ----- A copy left by a killed change -----

// vrx killed during a change by the copy leaves the copy beside the container: verify names it,
// a listing leaves it, and the next change, which holds the lock, removes it.
TEST_F(VrxTest, CopyLeftByAKilledChangeIsNamedThenRemoved) {
  AccessPause pause(container_, AccessPause::Event::kRead);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();
  Vrx copying({"import", container_.string(), "1", InFolder("x.d80"), "--copy"});
  // Held at its first read of the container once the copy is there: the copy's.
  ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) {
    return pid == copying.Pid() && fs::exists(fs::symlink_status(copy_));
  })) << "vrx did not come to its copy";
  copying.Kill();
  pause.Release();
  copying.Wait();
  ASSERT_TRUE(fs::exists(copy_));

  const Outcome verified = Run({"verify", "@"});
  EXPECT_EQ(verified.status, 0);
  EXPECT_EQ(verified.err, "vrx: Chyba ukládání VRX: Soubor " + copy_.string() +
                              " je neúplná kopie kontejneru, kterou zanechala přerušená změna; "
                              "příští změna kontejneru ji odstraní. \n");
  EXPECT_EQ(Run({"list", "@"}).status, 0);
  EXPECT_TRUE(fs::exists(copy_));

  const Outcome changed = Run({"delete", "@", "3", "--yes", "--in-place"});
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("ABC")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));
  EXPECT_EQ(Run({"verify", "@"}).err, "");
}

// ----- A change decided on a listing -----

// vrx delete lists the container and checks its position (asks, without --yes) before it takes
// the lock. It is held there while another vrx changes the container; then it must not delete
// what now stands at that position.
TEST_F(VrxTest, ChangeDecidedOnAnOlderListingIsRefused) {
  struct Other {
    const char* name;
    std::vector<std::string> words;
    const char* disks;  // the container the other change leaves
  };
  for (const Other& other :
       {Other{"by the copy", {"delete", "@", "0", "--yes", "--copy"}, "BCD"},
        Other{"in place",
              {"import", "@", "3", "x.d80", "--rewrite", "--yes", "--in-place"},
              "ABCX"}}) {
    SCOPED_TRACE(other.name);
    WriteBytes(container_, Disks("ABCD"));
    AccessPause pause(container_, AccessPause::Event::kOpen);
    if (!pause.Ready()) GTEST_SKIP() << pause.Why();
    Vrx deleting({"delete", container_.string(), "1", "--yes"});
    int opens = 0;  // the listing's, then the lock's
    ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) { return pid == deleting.Pid() && ++opens == 2; }))
        << "vrx delete did not come to its lock";
    const Outcome changed = Run(other.words);
    ASSERT_EQ(changed.status, 0) << changed.err;
    pause.Release();
    const Outcome refused = deleting.Wait();

    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "vrx: Chyba ukládání VRX: Soubor " + container_.string() +
                               " mezitím změnil jiný program, takže už neodpovídá seznamu, podle "
                               "něhož byla změna zadána, a proto změna nebyla provedena. \n");
    EXPECT_TRUE(SameBytes(Container(), Disks(other.disks)));
  }
}

}  // namespace
}  // namespace cli_test
