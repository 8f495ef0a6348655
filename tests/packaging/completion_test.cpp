// The bash completion of vrx, sourced into a real bash as bash-completion loads it: the words of
// a command line in COMP_WORDS, the cursor's word in COMP_CWORD, and what lands in COMPREPLY.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "container/layout.h"
#include "tests/packaging/help_pages.h"
#include "tests/support/disk_builders.h"
#include "tests/support/process.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_files.h"

namespace packaging_test {
namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::PrintTo;
using Words = std::vector<std::string>;

constexpr const char* kCompletion = PACKAGING_DIR "/completion/vrx";

// Runs the completion in `folder` for `words` (the last one is the word under the cursor),
// with HOME at `folder`; returns COMPREPLY, sorted.
Words Complete(const fs::path& folder, const Words& words, Outcome* outcome = nullptr) {
  Words argv = {"bash",
                "-c",
                "cd \"$1\" && source \"$2\" && shift 2 && COMP_WORDS=(\"$@\") &&"
                " COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _vrx && "
                "printf '%s\\n' \"${COMPREPLY[@]}\"",
                "bash",
                folder.string(),
                kCompletion};
  argv.insert(argv.end(), words.begin(), words.end());
  const Outcome ran = testing_support::RunProgram(
      argv, testing_support::EnvironmentWith({"LC_*", "LANG*", "HOME"},
                                             {"LC_ALL=C.UTF-8", "HOME=" + folder.string()}));
  if (outcome) *outcome = ran;
  EXPECT_EQ(ran.status, 0) << ran.err;
  Words reply;
  std::istringstream in(ran.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) reply.push_back(line);
  }
  std::sort(reply.begin(), reply.end());
  return reply;
}

Words Positions(int from, int to) {
  Words positions;
  for (int p = from; p <= to; ++p) positions.push_back(std::to_string(p));
  std::sort(positions.begin(), positions.end());
  return positions;
}

struct CompletionRow {
  const char* name;
  Words words;  // after the program's path; the last is the word being completed
  Words reply;
};

// The folder: "disks.vrx" (12 virtual disks), "my disks.vrx" (3), images, a folder, and a file
// whose name begins with a dash.
const CompletionRow kRows[] = {
    {"CommandPrefix", {"ex"}, {"export"}},
    {"HelpAsFirstWord", {"--h"}, {"--help"}},
    {"VersionAsFirstWord", {"--v"}, {"--version"}},
    {"UnknownCommand", {"bogus", ""}, {}},
    {"OptionsOfList", {"list", "--"}, {"--help", "--json"}},
    {"OptionsOfImport",
     {"import", "disks.vrx", "0", "x.d80", "-"},
     {"--copy", "--help", "--in-place", "--rewrite", "--yes"}},
    {"OptionsOfExport", {"export", "-"}, {"--help"}},
    {"ContainerIsAFile", {"list", "d"}, {"dir", "disks.vrx"}},
    {"AllPositions", {"export", "disks.vrx", ""}, Positions(0, 11)},
    {"PositionPrefix", {"delete", "disks.vrx", "1"}, {"1", "10", "11"}},
    {"ToOfMove", {"move", "disks.vrx", "0", "1"}, {"1", "10", "11"}},
    {"OptionsDoNotCount", {"import", "--rewrite", "disks.vrx", "1"}, {"1", "10", "11"}},
    {"EscapedBlank", {"export", "my\\ disks.vrx", ""}, Positions(0, 2)},
    {"QuotedName", {"export", "'my disks.vrx'", ""}, Positions(0, 2)},
    {"HomeFolder", {"export", "~/my disks.vrx", ""}, Positions(0, 2)},
    {"MissingContainer", {"export", "none.vrx", ""}, {}},
    {"CountOfCreate", {"create", "disks.vrx", "0", ""}, {}},
    {"OutputOfExport", {"export", "disks.vrx", "0", "x"}, {"x.d80"}},
    {"MoreFilesOfImport", {"import", "disks.vrx", "0", "x.d80", "y"}, {"y.img"}},
    {"FileAfterDoubleDash", {"list", "--", "-"}, {"-odd.vrx"}},
    {"BlankInAFileName", {"list", "my\\ d"}, {"my disks.vrx"}},
    {"NothingAfterTheLastOperand", {"export", "disks.vrx", "0", "x.d80", ""}, {}},
    {"OptionsOfPut", {"put", "disks.vrx", "0", "x.d80", "-"}, {"--force", "--help", "--to"}},
    {"ValueOfAnOptionDoesNotCount", {"put", "--to", "/GAMES", "disks.vrx", "1"}, {"1", "10", "11"}},
    {"ValueOfAnOptionIsTyped", {"format", "disks.vrx", "0", "--label", ""}, {}},
};

class VrxCompletion : public ::testing::TestWithParam<CompletionRow> {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing_support::TempDir();
    testing_support::MakeSparseFile(*folder_ / "disks.vrx", vrx::SlotOffset(12));
    testing_support::MakeSparseFile(*folder_ / "my disks.vrx", vrx::SlotOffset(3));
    for (const char* name : {"x.d80", "y.img", "-odd.vrx"}) {
      testing_support::WriteBytes(*folder_ / name, {});
    }
    fs::create_directory(*folder_ / "dir");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static Words Line(const Words& words) {
    Words line = {VRX_BINARY};
    line.insert(line.end(), words.begin(), words.end());
    return line;
  }
  static testing_support::TempDir* folder_;
};
testing_support::TempDir* VrxCompletion::folder_ = nullptr;

TEST_P(VrxCompletion, Completes) {
  Outcome outcome;
  EXPECT_EQ(Complete(folder_->Path(), Line(GetParam().words), &outcome), GetParam().reply);
  EXPECT_EQ(outcome.err, "");  // nothing of vrx's own reaches the terminal
}

INSTANTIATE_TEST_SUITE_P(Lines, VrxCompletion, ::testing::ValuesIn(kRows),
                         testing_support::RowName());

// The first word offers every command the program's help shows, and nothing else.
TEST_F(VrxCompletion, OffersEveryCommandOfTheHelp) {
  const Outcome help = testing_support::RunProgram({VRX_BINARY, "--help"});
  Words commands = {"--help", "--version"};
  for (const std::string& line : SynopsisLines(help.out, "vrx")) {
    const std::string name = line.substr(4, line.find(' ', 4) - 4);
    if (std::all_of(name.begin(), name.end(), ::islower)) commands.push_back(name);
  }
  std::sort(commands.begin(), commands.end());
  ASSERT_GE(commands.size(), 9u) << help.out;  // the two options and seven commands at least
  EXPECT_EQ(Complete(folder_->Path(), Line({""})), commands);
}

// A container word is passed to vrx as a name, never run or expanded by the completion.
TEST_F(VrxCompletion, RunsNothingFromTheLine) {
  for (const char* word : {"$(touch ran)", "`touch ran`", "disks.vrx;touch ran"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Complete(folder_->Path(), Line({"export", word, ""})), Words{});
    EXPECT_FALSE(fs::exists(folder_->Path() / "ran"));
  }
}

// Sourcing registers it for the command vrx, as bash-completion loads it by that name.
TEST(VrxCompletionScript, RegistersForVrx) {
  const Outcome outcome = testing_support::RunProgram(
      {"bash", "-c", "source \"$1\" && complete -p vrx", "bash", kCompletion});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "complete -F _vrx vrx\n");
}

}  // namespace
}  // namespace packaging_test
