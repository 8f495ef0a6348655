// The command line itself: wrong usage (exit status 2, a usage text, nothing touched) and help.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using cli_test::PrintTo;

// Runs vrx on command lines taken from two tables and checks where its answer goes. A row's words
// pass through the fixture's Run into an Outcome: a wrong line must give status 2, an empty
// standard output and two given texts on standard error, while a call for help must give status 0,
// an empty standard error and its texts on standard output. Both tests then compare the container
// with Disks("ABCD") byte for byte, so a command that had started to write would show. The test
// between the tables calls RunVrx directly, with a container name of its own.
struct UsageCase {
  const char* name;
  std::vector<std::string> words;  // "@" the container
  const char* said;                // part of standard error
  const char* usage;               // the usage shown below it
};
// Both texts are looked for as parts of standard error, so a text that ends in \n also fixes where
// the line ends, while "Usage: vrx list" lets anything follow. Several rows sit at the edge of a
// range: 4954 is the first position past 4953, -1 the first below 0, COUNT 0 the first below 1.
// 65536 is 0 in its low 16 bits, so narrowing it before the range check would make it a valid
// target.
const UsageCase kUsageCases[] = {
    {"NoCommand", {}, "vrx: no command given.\n", "Usage:\n  vrx list CONTAINER [--json]\n"},
    {"UnknownCommand", {"frobnicate", "@"}, "unknown command 'frobnicate'", "Usage:\n"},
    {"MissingContainer", {"list"}, "'vrx list' needs CONTAINER", "Usage: vrx list CONTAINER"},
    {"ImportWithoutFiles",
     {"import", "@", "0"},
     "needs CONTAINER POSITION FILE...",
     "Usage: vrx import CONTAINER POSITION FILE... [--rewrite] [--yes] [--in-place] [--copy]\n"},
    {"TooManyOperands", {"delete", "@", "1", "2"}, "too many operands", "Usage: vrx delete"},
    {"OptionOfAnotherCommand",
     {"list", "@", "--yes"},
     "'--yes' is not an option of 'vrx list'",
     "Usage: vrx list"},
    {"UnknownOption",
     {"move", "@", "0", "1", "--force"},
     "'--force' is not an option",
     "Usage: vrx move CONTAINER FROM TO\n"},
    {"PositionNotANumber",
     {"delete", "@", "abc"},
     "vrx: 'abc' is not a valid integer value.\n",
     "Usage: vrx delete"},
    {"PositionWithATrailingBlank",
     {"export", "@", "12 ", "out.d80"},
     "'12 ' is not a valid",
     "Usage: vrx export"},
    {"PositionBeyond32Bits",
     {"create", "@", "99999999999"},
     "'99999999999' is not a valid",
     "Usage: vrx create"},
    {"PositionPastTheLast",
     {"delete", "@", "4954"},
     "vrx: Chyba: Povolený rozsah je 0 - 4953\n",
     "Usage: vrx delete"},
    {"PositionNegative",
     {"import", "@", "-1", "x.d80"},
     "Povolený rozsah je 0 - 4953",
     "Usage: vrx import"},
    {"MoveTargetPastTheLast",
     {"move", "@", "0", "65536"},
     "Povolený rozsah je 0 - 4953",
     "Usage: vrx move"},
    {"CountZero",
     {"create", "@", "0", "0"},
     "COUNT must be a number from 1 to 4954",
     "Usage: vrx create CONTAINER POSITION [COUNT] [--in-place] [--copy]\n"},
    {"BothWays",
     {"delete", "@", "1", "--in-place", "--copy"},
     "vrx: '--in-place' and '--copy' exclude each other.\n",
     "Usage: vrx delete CONTAINER POSITION [--yes] [--in-place] [--copy]\n"},
    {"WayOfAReadingCommand",
     {"list", "@", "--in-place"},
     "'--in-place' is not an option of 'vrx list'",
     "Usage: vrx list"},
};

class Usage : public VrxTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, ExitsWithTwoAndTouchesNothing) {
  const UsageCase& row = GetParam();
  const Outcome outcome = Run(row.words);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find(row.said), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(row.usage), std::string::npos) << outcome.err;
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
  // Matters for the row that exports position "12 ", the one that names out.d80: it must fail on
  // the position before it creates the output.
  EXPECT_FALSE(fs::exists(dir_ / "out.d80"));
}

INSTANTIATE_TEST_SUITE_P(Lines, Usage, ::testing::ValuesIn(kUsageCases), RowName());

// "--" ends the options: a container may be named like one.
TEST_F(VrxTest, DoubleDashEndsTheOptions) {
  const Outcome outcome = RunVrx({"list", "--", "--json"});
  // Status 1, not 2: the line is accepted and the failure comes from opening a file named --json,
  // so none may exist in the directory the test runs in.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vrx: Chyba načítání VRX: Soubor --json se nepodařilo otevřít. \n");
}

struct HelpCase {
  const char* name;
  std::vector<std::string> words;
  // Parts of standard output, in any order; all must be there.
  std::vector<std::string> shows;
};
// --help or -h in place of a command gives the overall page, after a command that command's page.
const HelpCase kHelpCases[] = {
    {"Overall",
     {"--help"},
     {"vrx list CONTAINER [--json]\n", "vrx export CONTAINER POSITION OUTPUT\n",
      "vrx import CONTAINER POSITION FILE... [--rewrite] [--yes] [--in-place] [--copy]\n",
      "vrx create CONTAINER POSITION [COUNT] [--in-place] [--copy]\n",
      "vrx delete CONTAINER POSITION [--yes] [--in-place] [--copy]\n",
      "vrx move CONTAINER FROM TO\n", "vrx verify CONTAINER\n", "Exit status"}},
    {"OverallShort", {"-h"}, {"vrx verify CONTAINER\n"}},
    {"Version", {"--version"}, {"vrx " VREK_VERSION "\n"}},
    {"Command",
     {"import", "--help"},
     {"Usage: vrx import CONTAINER POSITION FILE...", "--rewrite"}},
    // Help wins over the rest of a wrong command line, and touches nothing.
    {"CommandAmidOperands", {"delete", "@", "abc", "-h"}, {"Usage: vrx delete", "--yes"}},
};

class Help : public VrxTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(Help, GoesToStandardOutput) {
  const HelpCase& row = GetParam();
  const Outcome outcome = Run(row.words);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  for (const std::string& part : row.shows) {
    EXPECT_NE(outcome.out.find(part), std::string::npos) << part << "\n" << outcome.out;
  }
  // The delete row is the one that names the container, so there this shows that -h keeps delete
  // from running.
  EXPECT_TRUE(SameBytes(Container(), Disks("ABCD")));
}

INSTANTIATE_TEST_SUITE_P(Pages, Help, ::testing::ValuesIn(kHelpCases), RowName());

}  // namespace
}  // namespace cli_test
