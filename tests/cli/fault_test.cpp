// Faults and interruptions through the real binary: a card that fills up in the middle of the
// copy, Ctrl+C in the middle of a rewrite, a folder that cannot be synced after the rename, and
// the data-loss question answered on a real terminal. The moment a fault comes is chosen by
// holding vrx at its first read of the container for the copy.
#include <signal.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/access_pause.h"
#include "tests/support/file_systems.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using cli_test::PrintTo;
using testing_support::AccessPause;

// The words with "@" for the container and image names for the files of the folder.
std::vector<std::string> Words(const std::vector<std::string>& words, const fs::path& container,
                               const fs::path& folder) {
  std::vector<std::string> out;
  for (const std::string& word : words) {
    out.push_back(word == "@"              ? container.string()
                  : word.ends_with(".d80") ? (folder / word).string()
                                           : word);
  }
  return out;
}

// Holds `vrx` once its copy exists and it reads the container for it: the rewrite is then
// certainly under way, and cannot have finished.
std::optional<pid_t> HoldDuringTheCopy(AccessPause& pause, const Vrx& vrx, const fs::path& copy) {
  return pause.HoldWhen(
      [&](pid_t pid) { return pid == vrx.Pid() && fs::exists(fs::symlink_status(copy)); });
}

// Every command that writes; the card fills up (another program takes the space) while the
// copy is being written.
struct FullCardCase {
  const char* name;
  std::vector<std::string> words;
  const char* alsoSaid;  // more of standard error, or ""
};
const FullCardCase kFullCardCases[] = {
    {"Create", {"create", "@", "0", "2"}, ""},
    {"Delete", {"delete", "@", "0", "--yes"}, ""},
    {"Move", {"move", "@", "0", "2"}, ""},
    {"Import",
     {"import", "@", "1", "x.d80", "y.d80"},
     "vrx: Chyba načítání D80: Tyto soubory nebyly importovány:\n<dir>/x.d80\n<dir>/y.d80\n"},
    {"ImportRewrite", {"import", "@", "0", "x.d80", "--rewrite", "--yes"}, ""},
};

class FullCard : public VrxTest, public ::testing::WithParamInterface<FullCardCase> {};

TEST_P(FullCard, SaysThereIsNoSpaceAndLeavesTheContainer) {
  const FullCardCase& row = GetParam();
  const fs::path card = dir_ / "card";
  const testing_support::Tmpfs mount(card, "16m");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount.Why();
  const fs::path container = card / "disky.vrx";
  const fs::path copy = card / "disky.vrx.new";
  testing_support::WriteBytes(container, Disks("ABCD"));
  AccessPause pause(container, AccessPause::Event::kRead);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();

  Vrx vrx(Words(row.words, container, dir_.Path()));
  ASSERT_TRUE(HoldDuringTheCopy(pause, vrx, copy)) << "the copy did not begin";
  testing_support::FillUp(card / "another program's file");
  pause.Release();
  const Outcome outcome = vrx.Wait();

  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(container), Disks("ABCD")));
  EXPECT_NE(outcome.err.find("vrx: Chyba ukládání VRX: Na disku není dost místa pro soubor " +
                             copy.string() + ". \n"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(WithFolder(row.alsoSaid)), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
}

INSTANTIATE_TEST_SUITE_P(Commands, FullCard, ::testing::ValuesIn(kFullCardCases), RowName());

// Ctrl+C (or kill's SIGTERM) while the copy is being written.
struct InterruptCase {
  const char* name;
  std::vector<std::string> words;
  int signal;
  int status;
  const char* alsoSaid;
};
const InterruptCase kInterruptCases[] = {
    {"CreateByCtrlC", {"create", "@", "0"}, SIGINT, 130, ""},
    {"DeleteBySigterm", {"delete", "@", "1"}, SIGTERM, 143, ""},
    {"ImportByCtrlC",
     {"import", "@", "1", "x.d80", "y.d80"},
     SIGINT,
     130,
     // A cancel, not a failure to read the files.
     "vrx: Import D80: Import byl zrušen. Tyto soubory nebyly importovány:\n<dir>/x.d80\n"
     "<dir>/y.d80\n"},
};

class Interrupt : public VrxTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(Interrupt, LeavesTheContainerAndRemovesTheCopy) {
  const InterruptCase& row = GetParam();
  AccessPause pause(container_, AccessPause::Event::kRead);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();
  Vrx vrx(Words(row.words, container_, dir_.Path()));

  const bool started = HoldDuringTheCopy(pause, vrx, copy_).has_value();
  EXPECT_TRUE(started) << "the rewrite did not begin";
  if (started) {
    EXPECT_TRUE(testing_support::SendSignal(vrx.Pid(), row.signal));
  }
  pause.Release();
  const Outcome outcome = vrx.Wait();

  EXPECT_EQ(outcome.status, row.status);
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(container_)));
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));
  EXPECT_NE(outcome.err.find("vrx: cancelled"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(WithFolder(row.alsoSaid)), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, Interrupt, ::testing::ValuesIn(kInterruptCases), RowName());

// The power fails (the file system is shut down) once the copy has been renamed over the
// container, before its folder is synced: vrx says that the change may not survive, and after
// the file system comes back the container is the old one or the new one, never anything else.
TEST_F(VrxTest, FolderThatCannotBeSyncedIsSaid) {
  const fs::path card = dir_ / "card";
  testing_support::LoopExt4 mount(dir_ / "card.img", card, 64);
  if (!mount.Mounted()) GTEST_SKIP() << mount.Why();
  const fs::path container = card / "disky.vrx";
  testing_support::WriteBytes(container, Disks("ABCD"));
#ifndef _WIN32
  ::sync();
#endif
  AccessPause pause(card, AccessPause::Event::kOpen);
  if (!pause.Ready()) GTEST_SKIP() << pause.Why();

  Vrx vrx({"import", container.string(), "1", InFolder("x.d80")});
  // The only folder vrx opens is the one it syncs after the rename.
  ASSERT_TRUE(pause.HoldWhen([&](pid_t pid) { return pid == vrx.Pid(); }));
  ASSERT_TRUE(testing_support::ShutDownExt4(pause.HeldFile()));
  pause.Release();
  const Outcome outcome = vrx.Wait();

  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vrx: Chyba ukládání VRX: Soubor " + container.string() +
                             " byl změněn, ale složku, v níž leží, se nepodařilo uložit na disk: "
                             "po výpadku napájení se může vrátit jeho původní obsah. \n");
  ASSERT_TRUE(mount.Remount()) << mount.Why();
  const Bytes after = testing_support::ReadBytes(container);
  EXPECT_TRUE(SameBytes(after, Disks("ABCD")) || SameBytes(after, Disks("AXBCD")));
}

// The data-loss question on a terminal, answered by typing.
struct AnswerCase {
  const char* name;
  const char* typed;
  const char* disks;
  int status;
};
const AnswerCase kAnswerCases[] = {
    {"Yes", "y\n", "BCD", 0},       {"YesInFull", "YES\n", "BCD", 0},  {"No", "n\n", "ABCD", 1},
    {"JustEnter", "\n", "ABCD", 1}, {"EndOfInput", "\x04", "ABCD", 1},
};

class Answer : public VrxTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answer, DecidesTheDelete) {
  const AnswerCase& row = GetParam();
  const std::optional<Outcome> onTerminal =
      RunVrxOnTerminal({"delete", container_.string(), "0"}, row.typed);
  if (!onTerminal) GTEST_SKIP() << NoTerminalReason();
  const Outcome& outcome = *onTerminal;

  EXPECT_EQ(outcome.status, row.status) << outcome.out;
  EXPECT_TRUE(SameBytes(Container(), Disks(row.disks)));
  EXPECT_NE(outcome.out.find("Ztráta dat! Tato volba způsobí odstranění virtuální diskety 0. "
                             "Opravdu chcete tuto operaci provést? [y/N] "),
            std::string::npos)
      << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(Answers, Answer, ::testing::ValuesIn(kAnswerCases), RowName());

// An unknown disk at stake asks nothing, even on a terminal.
TEST_F(VrxTest, NoQuestionForAnUnknownDisk) {
  const std::optional<Outcome> onTerminal =
      RunVrxOnTerminal({"delete", container_.string(), "1"}, "");
  if (!onTerminal) GTEST_SKIP() << NoTerminalReason();
  const Outcome& outcome = *onTerminal;
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_EQ(outcome.out.find("Ztráta dat!"), std::string::npos) << outcome.out;
  EXPECT_TRUE(SameBytes(Container(), Disks("ACD")));
}

}  // namespace
}  // namespace cli_test
