// The commands that read, through the real binary: the list in the terminal's encoding, the
// list as JSON parsed back, and verify.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "container/layout.h"
#include "platform/text/cp1250.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_reader.h"
#include "tests/support/disk_builders.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using cli_test::PrintTo;
using testing_support::Append;
using testing_support::Slice;
using testing_support::WriteBytes;

constexpr std::string_view kUnknownLabel = "< unknown disk - need format? > ";

std::string Padded(std::string text, std::size_t characters, std::size_t width) {
  return text + std::string(width - characters, ' ');
}

// A list line column by column: position right-aligned in 7, then name (10), label (32),
// geometry, flag and kind, two blanks apart. `labelCharacters` counts a UTF-8 label's letters.
std::string Line(int position, const std::string& name, const std::string& label,
                 std::size_t labelCharacters, const std::string& geometry, char flag,
                 const std::string& kind) {
  const std::string number = std::to_string(position);
  return std::string(7 - number.size(), ' ') + number + "  " + Padded(name, name.size(), 10) +
         "  " + Padded(label, labelCharacters, 32) + "  " + geometry + "  [" + flag + "]  " + kind;
}

// The lines of "ABCD", in UTF-8.
std::vector<std::string> LinesOfAbcd() {
  return {
      Line(0, "ALPHA", "Žluťoučký kůň", 13, "80x09", '1', " "),
      Line(1, "", std::string(kUnknownLabel), 32, "  x  ", ' ', " "),
      Line(2, "DOSDISK", "say \"hi\" \\ bye", 14, "80x09", '3', "FAT12"),
      Line(3, "DELTA", "Delta", 5, "40x09", '4', "SS"),
  };
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST_F(VrxTest, ListPrintsTheWindowsLinesInUtf8) {
  const Outcome outcome = Run({"list", "@"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, Joined(LinesOfAbcd()));
  EXPECT_EQ(outcome.err, "");
}

// Without a UTF-8 locale no raw Windows-1250 byte reaches the terminal, in the list or in a
// message.
TEST_F(VrxTest, ListInAnAsciiLocaleStaysAscii) {
  for (const auto& words : {std::vector<std::string>{"list", container_.string()},
                            std::vector<std::string>{"list", InFolder("missing.vrx")}}) {
    const Outcome outcome = RunVrx(words, "C");
    for (const std::string* text : {&outcome.out, &outcome.err}) {
      for (const char c : *text) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << *text;
    }
  }
  const Outcome listed = RunVrx({"list", container_.string()}, "C");
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4);
  EXPECT_NE(listed.out.find("ALPHA"), std::string::npos);
}

TEST_F(VrxTest, ListOfAMissingContainerSaysSo) {
  const std::string missing = InFolder("missing.vrx");
  const Outcome outcome = RunVrx({"list", missing});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "vrx: Chyba načítání VRX: Soubor " + missing + " se nepodařilo otevřít. \n");
}

// The window lists position 0 of a container shorter than a probe (an empty one too).
TEST_F(VrxTest, ListOfAnEmptyContainerShowsPositionZero) {
  WriteBytes(container_, {});
  const Outcome outcome = Run({"list", "@"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, Joined({Line(0, "", std::string(kUnknownLabel), 32, "  x  ", ' ', " ")}));
}

struct JsonDisk {
  int position;
  const char* kind;
  std::string name;
  std::string label;
  const char* geometry;
  const char* flag;
  std::uint64_t imageSize;
};

TEST_F(VrxTest, ListAsJsonParsesBackToEachDisksFields) {
  // A label with bytes that need escaping, or have no character, in place of B's.
  Bytes withOddLabel = Disks("ABCD");
  const Bytes header = testing_support::MakeSlotHeader("tab\t \x7F \x81 end", '5');
  std::copy(header.begin(), header.end(), withOddLabel.begin() + 2 * vrx::kSlotSize);
  WriteBytes(container_, withOddLabel);

  const Outcome outcome = Run({"list", "@", "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::optional<JsonValue> json = ParseJson(outcome.out);
  ASSERT_TRUE(json) << outcome.out;
  ASSERT_EQ(json->type, JsonValue::Type::kArray);

  const std::vector<JsonDisk> expected = {
      {0, "sdos", "ALPHA     ", Padded("Žluťoučký kůň", 13, 32), "80x09", "1", 737'280},
      {1, "unknown", std::string(10, ' '), std::string(kUnknownLabel), "  x  ", " ",
       vrx::kDataSize},
      // The tab shows as '?' in the list; 0x7F is kept; 0x81 has no character (U+FFFD).
      {2, "fat12", "DOSDISK   ", Padded("tab? \x7F \xEF\xBF\xBD end", 12, 32), "80x09", "5",
       737'280},
      {3, "sdos", "DELTA     ", Padded("Delta", 5, 32), "40x09", "4", 368'640},
  };
  ASSERT_EQ(json->items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& disk = json->items[i].members;
    SCOPED_TRACE("position " + std::to_string(i));
    ASSERT_EQ(disk.size(), 7u);
    EXPECT_EQ(disk.at("position").text, std::to_string(expected[i].position));
    EXPECT_EQ(disk.at("kind").text, expected[i].kind);
    EXPECT_EQ(disk.at("name").text, expected[i].name);
    EXPECT_EQ(disk.at("label").text, expected[i].label);
    EXPECT_EQ(disk.at("geometry").text, expected[i].geometry);
    EXPECT_EQ(disk.at("flag").text, expected[i].flag);
    EXPECT_EQ(disk.at("imageSize").type, JsonValue::Type::kNumber);
    EXPECT_EQ(disk.at("imageSize").text, std::to_string(expected[i].imageSize));
  }
}

// The quotes and the backslash of C's label come back unchanged.
TEST_F(VrxTest, ListAsJsonEscapesQuotesAndBackslashes) {
  const Outcome outcome = Run({"list", "@", "--json"});
  const std::optional<JsonValue> json = ParseJson(outcome.out);
  ASSERT_TRUE(json) << outcome.out;
  ASSERT_EQ(json->items.size(), 4u);
  EXPECT_EQ(json->items[2].members.at("label").text, Padded("say \"hi\" \\ bye", 14, 32));
}

// verify: the length, whole disks, a partial last one, and each disk's kind.
struct VerifyCase {
  const char* name;
  const char* disks;
  std::size_t tail;  // bytes of disk D behind them
  int status;
  const char* report;
};
const VerifyCase kVerifyCases[] = {
    {"WholeDisks", "ABC", 0, 0,
     "length:        2600448 bytes\n"
     "whole disks:   3\n"
     "partial disk:  none\n"
     "     0  sdos\n"
     "     1  unknown\n"
     "     2  fat12\n"},
    {"Empty", "", 0, 0,
     "length:        0 bytes\n"
     "whole disks:   0\n"
     "partial disk:  none\n"},
    {"TailShorterThanAProbe", "AB", 500, 1,
     "length:        1734132 bytes\n"
     "whole disks:   2\n"
     "partial disk:  500 of 866816 bytes at position 2\n"
     "     0  sdos\n"
     "     1  unknown\n"},
    {"TailThatIsListed", "AB", 5'000, 1,
     "length:        1738632 bytes\n"
     "whole disks:   2\n"
     "partial disk:  5000 of 866816 bytes at position 2\n"
     "     0  sdos\n"
     "     1  unknown\n"
     "     2  sdos (partial)\n"},
};

class Verify : public VrxTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(Verify, Reports) {
  const VerifyCase& row = GetParam();
  Bytes container = Disks(row.disks);
  Append(container, Slice(Disk('D'), 0, row.tail));
  WriteBytes(container_, container);

  const Outcome outcome = Run({"verify", "@"});
  EXPECT_EQ(outcome.status, row.status);
  EXPECT_EQ(outcome.out, row.report);
  EXPECT_EQ(outcome.err.find("not a whole number of virtual disks") != std::string::npos,
            row.status != 0)
      << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Containers, Verify, ::testing::ValuesIn(kVerifyCases), RowName());

// One disk more than the largest container (sparse, so only its probes are read).
TEST_F(VrxTest, VerifyRefusesMoreThanTheLargestContainer) {
  testing_support::MakeSparseFile(container_, vrx::kMaxContainerSize + vrx::kSlotSize);
  const Outcome outcome = Run({"verify", "@"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find("whole disks:   4955\n"), std::string::npos);
  // The positions a command can reach are identified, and no more.
  EXPECT_NE(outcome.out.find("  4953  unknown\n"), std::string::npos);
  EXPECT_EQ(outcome.out.find("  4954  "), std::string::npos);
  EXPECT_NE(outcome.err.find("more than 4954 virtual disks"), std::string::npos) << outcome.err;
}

TEST_F(VrxTest, VerifyOfAMissingContainerSaysSo) {
  const std::string missing = InFolder("missing.vrx");
  const Outcome outcome = RunVrx({"verify", missing});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "vrx: Chyba načítání VRX: Soubor " + missing + " se nepodařilo otevřít. \n");
}

}  // namespace
}  // namespace cli_test
