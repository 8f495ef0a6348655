// Faults and interruptions through the real binary: a copy that cannot be written, Ctrl+C in
// the middle of a rewrite, and the data-loss question answered on a real terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using cli_test::PrintTo;

// Every command that writes, with its ".new" copy a link to /dev/full ("no space left").
struct FullDeviceCase {
  const char* name;
  std::vector<std::string> words;
  const char* alsoSaid;  // more of standard error, or ""
};
const FullDeviceCase kFullDeviceCases[] = {
    {"Create", {"create", "@", "0", "2"}, ""},
    {"Delete", {"delete", "@", "0", "--yes"}, ""},
    {"Move", {"move", "@", "0", "2"}, ""},
    {"Import",
     {"import", "@", "1", "x.d80", "y.d80"},
     "vrx: Chyba načítání D80: Tyto soubory nebyly importovány:\n<dir>/x.d80\n<dir>/y.d80\n"},
    {"ImportRewrite", {"import", "@", "0", "x.d80", "--rewrite", "--yes"}, ""},
};

class FullDevice : public VrxTest, public ::testing::WithParamInterface<FullDeviceCase> {};

TEST_P(FullDevice, ContainerUnchangedAndSaid) {
  const FullDeviceCase& row = GetParam();
  fs::create_symlink("/dev/full", copy_);

  const Outcome outcome = Run(row.words);

  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_NE(outcome.err.find("vrx: Chyba ukládání VRX: Soubor " + container_.string() +
                             ".new se nepodařilo zapsat. \n"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(WithFolder(row.alsoSaid)), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));
}

INSTANTIATE_TEST_SUITE_P(Commands, FullDevice, ::testing::ValuesIn(kFullDeviceCases), RowName());

// Ctrl+C (or kill's SIGTERM) while the copy is being written. The copy is a named pipe that the
// test reads, so the rewrite is certainly under way (its first bytes arrived) and cannot finish
// (the pipe holds far less than a virtual disk) when the signal comes.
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

class Interrupt : public VrxTest, public ::testing::WithParamInterface<InterruptCase> {
 protected:
  // Reads the pipe until vrx closes it; false when nothing came, or no end, within a minute.
  static bool Drain(int pipe, bool untilEnd) {
    pollfd fd{pipe, POLLIN, 0};
    std::array<char, 65'536> chunk;
    for (;;) {
      if (::poll(&fd, 1, 60'000) != 1) return false;
      const ssize_t n = ::read(pipe, chunk.data(), chunk.size());
      if (n == 0) return untilEnd;
      if (n > 0 && !untilEnd) return true;
    }
  }
};

TEST_P(Interrupt, LeavesTheContainerAndRemovesTheCopy) {
  const InterruptCase& row = GetParam();
  ASSERT_EQ(::mkfifo(copy_.c_str(), 0600), 0);
  const int pipe = ::open(copy_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  std::vector<std::string> words;
  for (const std::string& word : row.words) {
    words.push_back(word == "@"              ? container_.string()
                    : word.ends_with(".d80") ? InFolder(word)
                                             : word);
  }
  Vrx vrx(words);

  const bool started = Drain(pipe, false);
  EXPECT_TRUE(started) << "the rewrite did not begin";
  if (started) {
    EXPECT_EQ(::kill(vrx.Pid(), row.signal), 0);
  }
  EXPECT_TRUE(Drain(pipe, true)) << "vrx did not let go of the copy";
  ::close(pipe);
  const Outcome outcome = vrx.Wait();

  EXPECT_EQ(outcome.status, row.status);
  // A rewrite that went through would have put the pipe in the container's place.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(container_)));
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy_)));
  EXPECT_NE(outcome.err.find("vrx: cancelled"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(WithFolder(row.alsoSaid)), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, Interrupt, ::testing::ValuesIn(kInterruptCases), RowName());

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
