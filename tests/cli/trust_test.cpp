// Whom vrx trusts, through the real binary, with real second users in a sticky folder that
// anyone may write (as /tmp, or a card a family shares), on a tmpfs and on an ext4: journals put
// at the journal's name by others, links put where vrx writes, a reader holding a lock, and a
// container this user may not write; and file systems that keep no locks or refuse a truncate
// to a file's own length, made so by the fault shim.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "container/layout.h"
#include "container/rewrite.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/access_pause.h"
#include "tests/support/file_systems.h"
#include "tests/support/hand_journal.h"
#include "tests/support/system_files.h"
#include "tests/support/unprivileged.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::HandJournal;
using testing_support::JournalBytes;
using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;
using Clock = std::chrono::steady_clock;

const std::string kSaveVrx = "vrx: Chyba ukládání VRX: ";

std::string NotOursSaid(const fs::path& name) {
  return kSaveVrx + "Soubor " + name.string() +
         " nezapsal tento program (patří jinému uživateli, smějí do něj zapisovat i jiní nebo to "
         "není obyčejný soubor), a proto nebyl použit a zůstal, jak byl. \n";
}

std::string LinkSaid(const fs::path& link, bool exported) {
  return std::string(exported ? "vrx: Chyba ukládání D80: " : kSaveVrx) + "Soubor " +
         link.string() + " je odkaz jiného uživatele ve sdílené složce, a proto jej program " +
         "nenásleduje. " + (exported ? "Nic nebylo exportováno. \n" : "Změna nebyla provedena. \n");
}

unsigned OwnerOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : ~0u;
}

// Leaves the journal of a change in place of `container` cut off by the end of its process, run
// as `user`: the disk at `position` written over with `slot`, before the change made it durable
// and removed the journal. The code that writes it is vrx's own. False when it could not be made.
bool CutOffInPlace(unsigned user, const fs::path& container, const Bytes& slot, int position) {
  constexpr int kCutOff = 77;
  const std::optional<int> status = testing_support::RunAsUser(user, [&] {
    Bytes buffer(vrx::kBufferSize, 0);
    std::copy(slot.begin(), slot.end(), buffer.begin());
    vrx::ChangeOptions inPlace;
    inPlace.way = vrx::WriteWay::kInPlace;
    int reports = 0;
    // The second report comes once the disk is written: the process ends there, as if killed.
    const vrx::ProgressFn cut = [&](std::uint64_t, std::uint64_t) {
      if (++reports == 2) ::_exit(kCutOff);
      return true;
    };
    vrx::RewriteContainer(container, vrx::BufferSpan(buffer.data(), buffer.size()), vrx::rmReplace,
                          position, 0, cut, inPlace);
    return 0;
  });
  return status == kCutOff;
}

enum class FileSystem { kTmpfs, kExt4 };

std::string FileSystemName(const ::testing::TestParamInfo<FileSystem>& info) {
  return info.param == FileSystem::kTmpfs ? "Tmpfs" : "Ext4";
}

// The container "ABCD", root's (0644), in a sticky folder that anyone may write, on a file
// system of the test's own.
class Shared : public VrxTest, public ::testing::WithParamInterface<FileSystem> {
 protected:
  void SetUp() override {
    if (const std::string why = NoOtherUserForVrx(); !why.empty()) GTEST_SKIP() << why;
    fs::permissions(dir_.Path(), fs::perms(0755));
    if (GetParam() == FileSystem::kTmpfs) {
      mount_ = std::make_unique<testing_support::Tmpfs>(mounted_, "64m");
    } else {
      mount_ = std::make_unique<testing_support::LoopExt4>(dir_ / "ext4.img", mounted_, 64);
    }
    if (!mount_->Mounted()) GTEST_SKIP() << "cannot mount the file system: " << mount_->Why();
    fs::permissions(mounted_, fs::perms(0755));
    fs::create_directory(shared_);
    fs::permissions(shared_, fs::perms(01777));
    container_ = shared_ / "disky.vrx";
    copy_ = shared_ / "disky.vrx.new";
    WriteBytes(container_, Disks("ABCD"));
    fs::permissions(container_, fs::perms(0644));
  }

  // Writes `bytes` at `path` as `user` (the file is that user's, mode 0644).
  bool PlantAs(unsigned user, const fs::path& path, const Bytes& bytes) {
    return testing_support::RunAsUser(user, [&] {
             WriteBytes(path, bytes);
             return fs::exists(path) ? 0 : 1;
           }) == 0;
  }

  fs::path mounted_ = dir_ / "fs";
  fs::path shared_ = mounted_ / "shared";
  fs::path journal_ = shared_ / "disky.vrx.journal";
  std::unique_ptr<testing_support::ScopedMount> mount_;
};

// A journal by hand that proves itself against "ABCD" (disk 1 holds the bytes it says it wrote)
// and puts chosen bytes there: whoever may write the journal's name could write anything.
Bytes ProvingJournal() {
  HandJournal journal;
  journal.oldLength = journal.newLength = 4 * kSlot;
  journal.written = {{kSlot, Disk('B')}};
  journal.ranges = {{kSlot, Pattern(kSlot, 77)}};
  return JournalBytes(journal);
}

// ----- Item: another user's journal -----

// Another user puts a file at the journal's name: neither the container's owner nor root applies
// it; it is named, left as it is, and a change in place takes the journal's next name.
TEST_P(Shared, JournalOfAnotherUserIsNeverApplied) {
  ASSERT_EQ(::chown(container_.c_str(), kFirstOtherUser, kFirstOtherUser), 0);
  struct Plant {
    const char* name;
    std::function<bool()> plant;
  };
  const Plant plants[] = {
      // Well formed: the container grew from nothing to far beyond its length.
      {"CutsTheContainerToNothing",
       [&] {
         HandJournal journal;
         journal.version = 1;
         journal.newLength = std::uint64_t{1} << 40;
         return PlantAs(kSecondOtherUser, journal_, JournalBytes(journal));
       }},
      {"ProvesItselfWithChosenBytes",
       [&] { return PlantAs(kSecondOtherUser, journal_, ProvingJournal()); }},
      // A genuine journal, cut off on an old copy of the container that the other user kept,
      // writing the disk the container holds now: it would roll that disk back.
      {"RollsBackFromAnOldCopy",
       [&] {
         const fs::path theirs = shared_ / "theirs.vrx";
         return PlantAs(kSecondOtherUser, theirs, Disks("AXCD")) &&
                CutOffInPlace(kSecondOtherUser, theirs, Disk('B'), 1) &&
                testing_support::RunAsUser(kSecondOtherUser, [&] {
                  fs::rename(shared_ / "theirs.vrx.journal", journal_);
                  return 0;
                }) == 0;
       }},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.name);
    WriteBytes(container_, Disks("ABCD"));
    fs::remove(journal_);
    ASSERT_TRUE(plant.plant()) << "the other user could not put it there";
    const Bytes planted = ReadBytes(journal_);

    const std::optional<Outcome> byOwner = RunVrxAs(kFirstOtherUser, {"list", container_.string()});
    const Outcome byRoot = Run({"list", "@"});

    ASSERT_TRUE(byOwner.has_value());
    for (const Outcome& listed : {*byOwner, byRoot}) {
      EXPECT_EQ(listed.status, 0);
      EXPECT_EQ(listed.err, NotOursSaid(journal_));
      EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4);
    }
    EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
    const std::optional<Outcome> deleted =
        RunVrxAs(kFirstOtherUser, {"delete", container_.string(), "1", "--in-place"});
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->status, 0) << deleted->err;
    EXPECT_TRUE(SameBytes(Container(), Disks("ACD")));
    EXPECT_TRUE(SameBytes(ReadBytes(journal_), planted));
    EXPECT_EQ(OwnerOf(journal_), kSecondOtherUser);
    EXPECT_FALSE(Exists(shared_ / "disky.vrx.journal-2"));
  }
}

// The same journal, the container owner's own, is applied: what stops another user's is whose
// it is.
TEST_P(Shared, ProvingJournalOfTheOwnerIsApplied) {
  ASSERT_EQ(::chown(container_.c_str(), kFirstOtherUser, kFirstOtherUser), 0);
  ASSERT_TRUE(PlantAs(kFirstOtherUser, journal_, ProvingJournal()));

  const std::optional<Outcome> listed = RunVrxAs(kFirstOtherUser, {"list", container_.string()});

  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->status, 0);
  EXPECT_TRUE(SameBytes(Slice(Container(), kSlot, kSlot), Pattern(kSlot, 77)));
  EXPECT_FALSE(Exists(journal_));
}

// Root's own file at the journal's name is not the program's when others may write it, nor is a
// link, whatever it leads to.
TEST_P(Shared, JournalOthersMayWriteOrALinkIsNeverApplied) {
  const fs::path elsewhere = mounted_ / "kept.journal";
  WriteBytes(elsewhere, ProvingJournal());
  fs::permissions(elsewhere, fs::perms(0600));
  struct Plant {
    const char* name;
    std::function<void()> plant;
  };
  const Plant plants[] = {
      {"WritableByOthers",
       [&] {
         WriteBytes(journal_, ProvingJournal());
         fs::permissions(journal_, fs::perms(0666));
       }},
      {"GroupMayWrite",
       [&] {
         WriteBytes(journal_, ProvingJournal());
         fs::permissions(journal_, fs::perms(0620));
       }},
      {"LinkToAJournal", [&] { fs::create_symlink(elsewhere, journal_); }},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.name);
    fs::remove(journal_);
    plant.plant();

    const Outcome listed = Run({"list", "@"});

    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, NotOursSaid(journal_));
    EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
    EXPECT_TRUE(Exists(journal_));
  }
}

// Root's change of a user's container, cut off: its journal is the user's, whom the next open
// by that user undoes.
TEST_P(Shared, ChangeByRootCutOffIsUndoneByTheOwner) {
  ASSERT_EQ(::chown(container_.c_str(), kFirstOtherUser, kFirstOtherUser), 0);
  ASSERT_TRUE(CutOffInPlace(0, container_, Disk('X'), 1));
  ASSERT_TRUE(SameBytes(Container(), Disks("AXCD")));
  EXPECT_EQ(OwnerOf(journal_), kFirstOtherUser);

  const std::optional<Outcome> listed = RunVrxAs(kFirstOtherUser, {"list", container_.string()});

  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->status, 0);
  EXPECT_EQ(listed->err, kSaveVrx + "the last change to " + container_.string() +
                             " was interrupted and has been undone. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_FALSE(Exists(journal_));
}

// ----- Item: a journal proves that it belongs to the bytes in front of it -----

// Two cards cloned from one base; a change of card A cut off; card B's container, used since,
// copied over A's (as a backup is copied back): A's journal is never undone onto B's disks.
// Where B still holds what the journal would put back, undoing it changes nothing.
TEST_F(VrxTest, JournalOfAClonedCardIsNeverUndoneOntoAnother) {
  if (const std::string why = testing_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const fs::path journal = dir_ / "disky.vrx.journal";
  ASSERT_TRUE(CutOffInPlace(0, container_, Disk('X'), 3));
  ASSERT_TRUE(SameBytes(Container(), Disks("ABCX")));
  WriteBytes(container_, Disks("ABCY"));

  const Outcome listed = Run({"list", "@"});

  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, kSaveVrx + "Soubor " + journal.string() + " neodpovídá souboru " +
                            container_.string() +
                            " (není to záznam jeho přerušené změny), a proto nebyl použit a "
                            "zůstal, jak byl. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCY")));
  EXPECT_TRUE(Exists(journal));

  WriteBytes(container_, Disks("ABCD"));
  EXPECT_EQ(Run({"list", "@"}).status, 0);
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_FALSE(Exists(journal));
}

// ----- Item: links in shared folders -----

// Another user's link where vrx writes, to a file or a folder only root may reach: vrx follows
// none, in every way it writes a file, and says so.
TEST_P(Shared, LinkOfAnotherUserIsNeverWrittenThrough) {
  const fs::path secret = mounted_ / "secret";
  fs::create_directory(secret);
  fs::permissions(secret, fs::perms(0700));
  const fs::path file = secret / "file";
  const Bytes kept = Disks("D");
  WriteBytes(file, kept);
  fs::permissions(file, fs::perms(0600));
  struct Case {
    const char* name;
    const char* link;
    bool toFolder;
    std::vector<std::string> words;  // "@" the container, "L" the link
    bool exported;
  };
  const Case cases[] = {
      {"Create", "new.vrx", false, {"create", "L", "0"}, false},
      {"Import", "other.vrx", false, {"import", "L", "0", "x.d80"}, false},
      {"Delete", "other.vrx", false, {"delete", "L", "0", "--yes"}, false},
      {"InPlace", "other.vrx", false, {"delete", "L", "0", "--yes", "--in-place"}, false},
      {"ExportOntoIt", "out.d80", false, {"export", "@", "0", "L"}, true},
      {"ExportIntoTheFolder", "dir", true, {"export", "@", "0", "L/out.d80"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = shared_ / c.link;
    fs::remove(link);
    ASSERT_EQ(testing_support::RunAsUser(kSecondOtherUser,
                                         [&] {
                                           fs::create_symlink(c.toFolder ? secret : file, link);
                                           return 0;
                                         }),
              0);
    std::vector<std::string> words;
    for (const std::string& word : c.words) {
      words.push_back(word == "@"              ? container_.string()
                      : word == "L"            ? link.string()
                      : word == "L/out.d80"    ? (link / "out.d80").string()
                      : word.ends_with(".d80") ? InFolder(word)
                                               : word);
    }

    const Outcome outcome = RunVrx(words);

    EXPECT_EQ(outcome.status, 1);
    // An import names the files it did not import after the reason.
    EXPECT_EQ(outcome.err.substr(0, LinkSaid(link, c.exported).size()), LinkSaid(link, c.exported));
    EXPECT_TRUE(SameBytes(ReadBytes(file), kept));
    EXPECT_FALSE(Exists(secret / "out.d80"));
    EXPECT_TRUE(fs::is_symlink(link));
  }
  // The files of a FAT12 disk taken out into the linked folder: nothing lands behind it.
  const fs::path folderLink = shared_ / "dir";
  EXPECT_EQ(
      RunVrx({"get", container_.string(), "2", "--all", (folderLink / "out").string()}).status, 1);
  EXPECT_FALSE(Exists(secret / "out"));
}

// The kernel's own rule: a link of this user's, or of the folder's owner, is followed.
TEST_P(Shared, LinkOfTheFoldersOwnerOrOurOwnIsFollowed) {
  const fs::path card = mounted_ / "card";
  fs::create_directory(card);
  const fs::path real = card / "disky.vrx";
  WriteBytes(real, Disks("ABCD"));
  fs::permissions(card, fs::perms(0777));
  fs::permissions(real, fs::perms(0666));
  const fs::path ours = shared_ / "ours.vrx";
  fs::create_symlink(real, ours);
  EXPECT_EQ(RunVrx({"delete", ours.string(), "1", "--yes"}).status, 0);
  EXPECT_TRUE(SameBytes(ReadBytes(real), Disks("ACD")));

  // The shared folder the other user's own: that user's link is followed, as the kernel would.
  ASSERT_EQ(::chown(shared_.c_str(), kSecondOtherUser, kSecondOtherUser), 0);
  const fs::path theirs = shared_ / "theirs.vrx";
  ASSERT_EQ(testing_support::RunAsUser(kSecondOtherUser,
                                       [&] {
                                         fs::create_symlink(real, theirs);
                                         return 0;
                                       }),
            0);
  const Outcome outcome = RunVrx({"delete", theirs.string(), "0", "--yes"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(SameBytes(ReadBytes(real), Disks("CD")));
  EXPECT_TRUE(fs::is_symlink(theirs));
}

// ----- Item: the lock needs write access -----

// A user who may only read the container takes flock(1) on it: no change waits for that.
TEST_P(Shared, ReaderHoldingALockStopsNoChange) {
  const fs::path held = shared_ / "held";
  testing_support::Program holder(
      {"/usr/bin/setpriv", "--reuid=" + std::to_string(kFirstOtherUser),
       "--regid=" + std::to_string(kFirstOtherUser), "--clear-groups", "flock", "-x",
       container_.string(), "sh", "-c", "touch " + held.string() + "; sleep 30"},
      testing_support::EnvironmentWith({}, {}));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!Exists(held) && holder.Running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(Exists(held)) << "flock(1) did not take the lock as the reader";

  const Outcome outcome = Run({"delete", "@", "1", "--yes", "--in-place"});

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("ACD")));
  holder.Kill();
}

// A container this user may not write, in a folder this user may: refused with the reason
// before the question, in every change, and nothing is put beside it.
TEST_P(Shared, ContainerThisUserMayNotWriteIsRefusedBeforeAnyQuestion) {
  const std::string said = kSaveVrx + "Do souboru " + container_.string() +
                           " nesmí tento uživatel zapisovat (nebo je soubor či disk jen pro "
                           "čtení), a proto změna nebyla provedena. \n";
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"delete", container_.string(), "0"},
           {"import", container_.string(), "0", InFolder("x.d80"), "--rewrite"},
           {"import", container_.string(), "0", InFolder("x.d80")},
           {"create", container_.string(), "4"},
           {"delete", container_.string(), "3", "--yes", "--in-place"},
           {"move", container_.string(), "0", "2"}}) {
    SCOPED_TRACE(words[0] + " " + words.back());
    const std::optional<Outcome> outcome = RunVrxAs(kFirstOtherUser, words);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->status, 1);
    // An import names the files it did not import after the reason.
    EXPECT_EQ(outcome->err.substr(0, said.size()), said);
    EXPECT_EQ(outcome->err.find("Ztráta dat"), std::string::npos) << outcome->err;
    EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
    EXPECT_FALSE(Exists(copy_));
  }
}

// ----- Items: no locks, and no truncate to a file's own length -----

// A replace of disk 1 by X cut off half way, and its journal, by hand.
void CutOffReplace(const fs::path& container, const fs::path& journal) {
  const Bytes old = Disks("ABCD");
  const Bytes torn = Slice(Disk('X'), 0, 300'000);
  Bytes now = old;
  std::copy(torn.begin(), torn.end(), now.begin() + static_cast<std::ptrdiff_t>(kSlot));
  // Made anew: fusefat fails a write after truncating a file it holds.
  fs::remove(container);
  WriteBytes(container, now);
  HandJournal written;
  written.oldLength = written.newLength = old.size();
  written.written = {{kSlot, Disk('X')}};
  written.ranges = {{kSlot, Disk('B')}};
  WriteBytes(journal, JournalBytes(written));
}

// Where every lock call fails (ENOLCK), a change under way cannot be told from one cut off:
// the journal waits, and nothing is written in place; by the copy, a change without a journal
// beside it goes on as before.
TEST_P(Shared, WithoutLocksNothingChangesInPlaceAndNoJournalIsUndone) {
  if (const std::string why = NoFaultShim(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<std::string> noLocks = WithFaults("nolock");
  CutOffReplace(container_, journal_);
  const Bytes torn = Container();
  const std::string waits = kSaveVrx + "Soubor " + journal_.string() + " je záznam změny souboru " +
                            container_.string() +
                            ", ale souborový systém neumí soubory zamykat, takže nelze poznat, zda "
                            "ta změna ještě neprobíhá. Záznam zůstal a do té doby nelze kontejner "
                            "měnit. \n";

  const Outcome listed = Vrx({"list", container_.string()}, kUtf8Locale, noLocks).Wait();
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, waits);
  const Outcome copied =
      Vrx({"delete", container_.string(), "3", "--yes", "--copy"}, kUtf8Locale, noLocks).Wait();
  EXPECT_EQ(copied.status, 1);
  EXPECT_EQ(copied.err, waits);
  EXPECT_TRUE(SameBytes(Container(), torn));
  EXPECT_TRUE(Exists(journal_));

  // Where locks are kept, the next open undoes it.
  EXPECT_EQ(Run({"list", "@"}).status, 0);
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  const Outcome inPlace =
      Vrx({"delete", container_.string(), "3", "--yes", "--in-place"}, kUtf8Locale, noLocks).Wait();
  EXPECT_EQ(inPlace.status, 1);
  EXPECT_EQ(inPlace.err, kSaveVrx + "Soubor " + container_.string() +
                             " leží na souborovém systému, který neumí soubory zamykat, a proto "
                             "jej nelze měnit na místě. Změna nebyla provedena. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  const Outcome byCopy =
      Vrx({"delete", container_.string(), "3", "--yes", "--copy"}, kUtf8Locale, noLocks).Wait();
  EXPECT_EQ(byCopy.status, 0) << byCopy.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("ABC")));
}

// A listing where no lock can be had, while a change in place is under way in a program that
// holds the lock: the change is left to finish, and stays.
TEST_P(Shared, ListingWithoutLocksLeavesAChangeUnderWayAlone) {
  if (const std::string why = NoFaultShim(); !why.empty()) GTEST_SKIP() << why;
  testing_support::AccessPause pause(shared_, testing_support::AccessPause::Event::kOpen);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();
  Vrx changing(
      {"import", container_.string(), "1", InFolder("x.d80"), "--rewrite", "--yes", "--in-place"});
  // Its first open of the folder syncs the journal it has just written.
  ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) { return pid == changing.Pid(); }))
      << "vrx did not come to its journal";

  const Outcome listed =
      Vrx({"list", container_.string()}, kUtf8Locale, WithFaults("nolock")).Wait();
  EXPECT_EQ(listed.status, 0);
  EXPECT_TRUE(Exists(journal_));
  pause.Release();
  const Outcome changed = changing.Wait();

  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("AXCD")));
  EXPECT_FALSE(Exists(journal_));
}

// Where a truncate to the length a file has is refused (EPERM), a change cut off that kept the
// length is undone all the same, and changes of that length are made: no such truncate is asked.
TEST_P(Shared, TruncateToTheSameLengthRefusedStopsNothing) {
  if (const std::string why = NoFaultShim(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<std::string> refused = WithFaults("truncate-same");
  CutOffReplace(container_, journal_);

  const Outcome listed = Vrx({"list", container_.string()}, kUtf8Locale, refused).Wait();

  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, kSaveVrx + "the last change to " + container_.string() +
                            " was interrupted and has been undone. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_FALSE(Exists(journal_));
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"import", container_.string(), "1", InFolder("x.d80"), "--rewrite", "--yes",
            "--in-place"},
           {"delete", container_.string(), "3", "--yes", "--in-place"}}) {
    const Outcome changed = Vrx(words, kUtf8Locale, refused).Wait();
    EXPECT_EQ(changed.status, 0) << changed.err;
  }
  EXPECT_TRUE(SameBytes(Container(), Disks("AXC")));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Shared,
                         ::testing::Values(FileSystem::kTmpfs, FileSystem::kExt4), FileSystemName);

// ----- A FAT reached through FUSE, as some systems reach a card -----

// The container "ABCD" on a FAT mounted by fusefat: times of 2 seconds, and a truncate to a
// file's own length refused, as that driver does.
class FuseFatCard : public VrxTest {
 protected:
  void SetUp() override {
    if (const std::string why = testing_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    card_ = std::make_unique<testing_support::FuseFat>(dir_ / "card.img", dir_ / "card", 32);
    if (!card_->Mounted()) GTEST_SKIP() << card_->Why();
    container_ = dir_ / "card" / "disky.vrx";
    WriteBytes(container_, Disks("ABCD"));
  }
  std::unique_ptr<testing_support::FuseFat> card_;
};

// The driver refuses a truncate to the length a file has: the change cut off is undone, the
// journal goes, and the container can be changed again.
TEST_F(FuseFatCard, ChangeCutOffIsUndoneThoughATruncateToItsLengthIsRefused) {
  const fs::path journal = dir_ / "card" / "disky.vrx.journal";
  CutOffReplace(container_, journal);

  const Outcome listed = Run({"list", "@"});

  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, kSaveVrx + "the last change to " + container_.string() +
                            " was interrupted and has been undone. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_FALSE(fs::exists(journal));
  const Outcome changed = Run({"import", "@", "1", "x.d80", "--rewrite", "--yes", "--in-place"});
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("AXCD")));
}

// The times of a change within the same 2 seconds are the listing's: a delete decided on the
// listing sees by the disk's first bytes that another vrx wrote over it meanwhile.
TEST_F(FuseFatCard, ChangeDecidedOnAListingSeesAChangeWithinTheSameSecond) {
  testing_support::AccessPause pause(container_, testing_support::AccessPause::Event::kOpen);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();
  Vrx deleting({"delete", container_.string(), "2", "--yes", "--in-place"});
  int opens = 0;  // the listing's, then the lock's
  ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) { return pid == deleting.Pid() && ++opens == 2; }))
      << "vrx delete did not come to its lock";
  const Outcome other = Run({"import", "@", "2", "x.d80", "--rewrite", "--yes", "--in-place"});
  ASSERT_EQ(other.status, 0) << other.err;
  pause.Release();
  const Outcome refused = deleting.Wait();

  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, kSaveVrx + "Soubor " + container_.string() +
                             " mezitím změnil jiný program, takže už neodpovídá seznamu, podle "
                             "něhož byla změna zadána, a proto změna nebyla provedena. \n");
  EXPECT_TRUE(SameBytes(Container(), Disks("ABXD")));
}

}  // namespace
}  // namespace cli_test
