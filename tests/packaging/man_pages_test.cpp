// The manual pages against the programs: every synopsis line and every option that the
// programs' --help pages show must stand in their manual page, rendered as man shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/packaging/help_pages.h"
#include "tests/support/process.h"
#include "tests/support/table_rows.h"

namespace packaging_test {
namespace {

using testing_support::EnvironmentWith;
using testing_support::Outcome;
using testing_support::PrintTo;
using testing_support::RunProgram;

struct ManPageRow {
  const char* name;
  const char* program;  // as the help names it
  const char* binary;
  const char* page;          // in the repository
  bool hasCommands = false;  // `PROGRAM COMMAND --help` pages too
};

std::vector<ManPageRow> ManPageRows() {
  std::vector<ManPageRow> rows = {{"Vrx", "vrx", VRX_BINARY, PACKAGING_DIR "/man/vrx.1", true}};
#ifdef VREK_TOOLS_BINARY
  rows.push_back(
      {"VrekTools", "vrek-tools", VREK_TOOLS_BINARY, PACKAGING_DIR "/man/vrek-tools.1", false});
#endif
  return rows;
}

// The programs' texts in exact UTF-8; vrek-tools must answer without a display.
std::vector<std::string> Environment() {
  return EnvironmentWith({"LC_*", "LANG*", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                         {"LC_ALL=C.UTF-8", "QT_QPA_PLATFORM=xcb"});
}

Outcome RunQuietly(const std::vector<std::string>& argv) {
  return RunProgram(argv, Environment());
}

// One help page: how it is asked for, and its text.
struct HelpPage {
  std::string asked;  // "vrx list --help"
  std::string text;
};

std::vector<HelpPage> HelpPages(const ManPageRow& row) {
  std::vector<HelpPage> pages;
  const Outcome overall = RunQuietly({row.binary, "--help"});
  EXPECT_EQ(overall.status, 0) << overall.err;
  pages.push_back({std::string(row.program) + " --help", overall.out});
  if (!row.hasCommands) return pages;
  // Each command the overview shows ("vrx list CONTAINER [--json]") has a page of its own.
  for (const std::string& line : SynopsisLines(overall.out, row.program)) {
    const std::string command = Folded(line.substr(std::string(row.program).size()));
    const std::string name = command.substr(0, command.find(' '));
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::islower)) continue;
    const Outcome page = RunQuietly({row.binary, name, "--help"});
    EXPECT_EQ(page.status, 0) << name << ": " << page.err;
    pages.push_back({std::string(row.program) + " " + name + " --help", page.out});
  }
  return pages;
}

// The page as man shows it (groff from groff-base), on one very long line per paragraph so
// that nothing is broken or hyphenated; nothing when groff cannot run.
std::optional<std::string> Rendered(const std::string& page, std::string& warnings) {
  try {
    const Outcome outcome =
        RunQuietly({"groff", "-man", "-Tutf8", "-P-cbou", "-rLL=2000n", "-ww", page});
    warnings = outcome.err;
    if (outcome.status != 0) return std::nullopt;
    return outcome.out;
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

// The lines of the page's SYNOPSIS section.
std::vector<std::string> SynopsisSection(const std::string& rendered) {
  std::vector<std::string> lines;
  std::istringstream in(rendered);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ') {
      inside = line == "SYNOPSIS";
    } else if (inside && !Folded(line).empty()) {
      lines.push_back(Folded(line));
    }
  }
  return lines;
}

bool HoldsOption(const std::string& text, const std::string& option) {
  for (std::size_t at = text.find(option); at != std::string::npos;
       at = text.find(option, at + 1)) {
    const std::size_t end = at + option.size();
    const bool startsWord =
        at == 0 || std::string_view(" [(\"',").find(text[at - 1]) != std::string_view::npos;
    const bool endsWord =
        end == text.size() ||
        !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
    if (startsWord && endsWord) return true;
  }
  return false;
}

class ManPage : public ::testing::TestWithParam<ManPageRow> {
 protected:
  void SetUp() override {
    std::string warnings;
    const std::optional<std::string> rendered = Rendered(GetParam().page, warnings);
    if (!rendered) GTEST_SKIP() << "groff (groff-base) cannot render the page: " << warnings;
    rendered_ = *rendered;
    warnings_ = warnings;
  }
  std::string rendered_;
  std::string warnings_;
};

// Names exactly what the page lacks, and which help pages promised it.
TEST_P(ManPage, HoldsEverySynopsisAndOptionOfTheHelp) {
  const ManPageRow& row = GetParam();
  const std::string text = Folded(rendered_);
  std::vector<std::pair<std::string, std::string>> missing;  // what, and where it was promised
  auto note = [&missing](const std::string& what, const std::string& asked) {
    for (auto& [known, pages] : missing) {
      if (known == what) {
        pages += ", '" + asked + "'";
        return;
      }
    }
    missing.emplace_back(what, "'" + asked + "'");
  };
  for (const HelpPage& page : HelpPages(row)) {
    for (const std::string& line : SynopsisLines(page.text, row.program)) {
      if (text.find(line) == std::string::npos) note("synopsis line '" + line + "'", page.asked);
    }
    for (const std::string& option : OptionsNamed(page.text)) {
      if (!HoldsOption(text, option)) note("option '" + option + "'", page.asked);
    }
  }
  std::string report;
  for (const auto& [what, pages] : missing) report += "\n  " + what + " (from " + pages + ")";
  EXPECT_TRUE(missing.empty()) << "packaging/man/" << row.program << ".1 lacks:" << report;
}

// A synopsis the program no longer shows must leave the page too.
TEST_P(ManPage, ShowsNoSynopsisTheProgramLacks) {
  const ManPageRow& row = GetParam();
  std::vector<std::string> shown;
  for (const HelpPage& page : HelpPages(row)) {
    for (const std::string& line : SynopsisLines(page.text, row.program)) shown.push_back(line);
  }
  const std::vector<std::string> section = SynopsisSection(rendered_);
  EXPECT_FALSE(section.empty()) << "no SYNOPSIS section";
  for (const std::string& line : section) {
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), line) != shown.end())
        << "packaging/man/" << row.program << ".1 shows '" << line << "', which no --help page of "
        << row.program << " shows";
  }
}

// Rendered without a warning, and headed with the version the programs report.
TEST_P(ManPage, RendersCleanlyUnderTheProgramsVersion) {
  EXPECT_EQ(warnings_, "");
  const std::string footer = Folded(rendered_.substr(rendered_.rfind("Vrek Tools")));
  EXPECT_TRUE(footer.starts_with("Vrek Tools " VREK_VERSION " "))
      << "the page's footer says '" << footer << "', the programs are version " VREK_VERSION;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPage, ::testing::ValuesIn(ManPageRows()),
                         testing_support::RowName());

#ifdef VREK_TOOLS_BINARY
// --help and --version need no display: vrek-tools answers before Qt would look for one.
struct AnswerRow {
  const char* name;
  const char* option;
  std::string startsWith;
};
const AnswerRow kAnswerRows[] = {
    {"Version", "--version", "vrek-tools " VREK_VERSION "\n"},
    {"Help", "--help", "Usage: vrek-tools [CONTAINER]\n"},
};

class VrekToolsAnswer : public ::testing::TestWithParam<AnswerRow> {};

TEST_P(VrekToolsAnswer, WithoutADisplay) {
  const Outcome outcome = RunQuietly({VREK_TOOLS_BINARY, GetParam().option});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.out.starts_with(GetParam().startsWith)) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Options, VrekToolsAnswer, ::testing::ValuesIn(kAnswerRows),
                         testing_support::RowName());
#endif

}  // namespace
}  // namespace packaging_test
