// The commands that read, through the real binary: the list in the terminal's encoding, the
// list as JSON parsed back, and verify.
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "container/layout.h"
#include "platform/text/cp1250.h"
#include "tests/cli/cli_fixture.h"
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
  if (const char* why = NoTerminalEncoding()) GTEST_SKIP() << why;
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

// The lines of `out`, without their line ends.
std::vector<std::string> SplitLines(const std::string& out) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

// Every byte of a list line is one character of one cell in every locale, so that the columns
// of all lines stand one under another: a byte the code page leaves undefined and DEL show as
// U+2591, the soft hyphen as '-', and without UTF-8 nothing is transliterated into more than
// one character ("€" would be "EUR").
TEST_F(VrxTest, ListKeepsOneCharacterPerByteInEveryLocale) {
  const std::string label = "\x80 \xE8 \x89 \x81 \xAD \x7F \x98 end";  // € č ‰, 0x81, SHY...
  Bytes disks = Disks("ABCD");
  const Bytes header = testing_support::MakeSlotHeader(label, '5');
  std::copy(header.begin(), header.end(), disks.begin());
  WriteBytes(container_, disks);
  // Line 0 as the list has it, in Windows-1250: one byte per column.
  const std::string cp1250Line =
      "      0  ALPHA       " + label + std::string(32 - label.size(), ' ') + "  80x09  [5]   ";

  const Outcome utf8 = Run({"list", "@"});
  ASSERT_EQ(utf8.status, 0) << utf8.err;
  const std::string shade = "\xE2\x96\x91";  // U+2591
  const std::string utf8Label = "€ č ‰ " + shade + " - " + shade + " " + shade + " end";
  ASSERT_FALSE(SplitLines(utf8.out).empty());
  EXPECT_EQ(SplitLines(utf8.out)[0], Line(0, "ALPHA", utf8Label, 17, "80x09", '5', " "));

  if (const char* why = NoTerminalEncoding()) GTEST_SKIP() << why;
  const Outcome ascii = RunVrx({"list", container_.string()}, "C");
  ASSERT_EQ(ascii.status, 0) << ascii.err;
  const std::vector<std::string> lines = SplitLines(ascii.out);
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), text::Utf8ToCp1250(LinesOfAbcd()[i])->size()) << lines[i];
  }
  // ASCII stays where it was; every other byte is one printable character.
  ASSERT_EQ(lines[0].size(), cp1250Line.size()) << lines[0];
  for (std::size_t i = 0; i < cp1250Line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp1250Line[i]);
    const auto got = static_cast<unsigned char>(lines[0][i]);
    if (byte < 0x7F) {
      EXPECT_EQ(got, byte) << "at " << i;
    } else {
      EXPECT_TRUE(got >= 0x20 && got < 0x7F) << "at " << i << ": " << static_cast<int>(got);
    }
  }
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

using OrderedJson = nlohmann::ordered_json;

// The output parsed strictly (a parse error fails the test with the library's message).
OrderedJson Parsed(const std::string& out) {
  try {
    return OrderedJson::parse(out);
  } catch (const OrderedJson::parse_error& e) {
    ADD_FAILURE() << e.what() << "\n" << out;
    return OrderedJson();
  }
}

// A disk object as expected, built field by field in the documented order; the name and the
// label are given trimmed and padded to their columns here.
OrderedJson Object(int position, const char* kind, const std::string& name,
                   const std::string& label, std::size_t labelCharacters, const char* geometry,
                   const char* flag, const OrderedJson& sides, std::uint64_t imageSize) {
  OrderedJson disk;
  disk["position"] = position;
  disk["kind"] = kind;
  disk["name"] = Padded(name, name.size(), 10);
  disk["trimmedName"] = name;
  disk["label"] = Padded(label, labelCharacters, 32);
  disk["trimmedLabel"] = label;
  disk["geometry"] = geometry;
  disk["flag"] = flag;
  disk["sides"] = sides;
  disk["imageSize"] = imageSize;
  return disk;
}

TEST_F(VrxTest, ListAsJsonParsesBackToEachDisksFields) {
  // A label with bytes that need escaping, or have no character, in place of B's.
  Bytes withOddLabel = Disks("ABCD");
  const Bytes header = testing_support::MakeSlotHeader("tab\t \x7F \x81 end", '5');
  std::copy(header.begin(), header.end(), withOddLabel.begin() + 2 * vrx::kSlotSize);
  WriteBytes(container_, withOddLabel);

  const Outcome outcome = Run({"list", "@", "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const OrderedJson json = Parsed(outcome.out);
  ASSERT_TRUE(json.is_array()) << outcome.out;
  // DEL reaches the terminal escaped, as the other controls do.
  EXPECT_EQ(outcome.out.find('\x7F'), std::string::npos);
  EXPECT_NE(outcome.out.find("\\u007f"), std::string::npos);

  const OrderedJson expected = {
      Object(0, "sdos", "ALPHA", "Žluťoučký kůň", 13, "80x09", "1", " ", 737'280),
      Object(1, "unknown", "", "< unknown disk - need format? >", 31, "  x  ", " ", nullptr,
             vrx::kDataSize),
      // The tab shows as '?' in the list; 0x7F is kept; 0x81 has no character (U+FFFD).
      Object(2, "fat12", "DOSDISK", "tab? \x7F \xEF\xBF\xBD end", 12, "80x09", "5", nullptr,
             737'280),
      Object(3, "sdos", "DELTA", "Delta", 5, "40x09", "4", "SS", 368'640),
  };
  ASSERT_EQ(json.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("position " + std::to_string(i));
    // Compared as ordered objects: the same fields, values and types, in the same order.
    EXPECT_EQ(json[i], expected[i]) << json[i].dump() << "\n" << expected[i].dump();
  }
}

// One object a line between the brackets, so that line tools can take a listing apart; an
// empty container still lists position 0.
TEST_F(VrxTest, ListAsJsonPutsEachDiskOnALineOfItsOwn) {
  for (const char* disks : {"ABCD", ""}) {
    WriteBytes(container_, Disks(disks));
    const Outcome outcome = Run({"list", "@", "--json"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> lines;
    std::istringstream in(outcome.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::size_t count = std::max<std::size_t>(std::string_view(disks).size(), 1);
    ASSERT_EQ(lines.size(), count + 2) << outcome.out;
    EXPECT_EQ(lines.front(), "[");
    EXPECT_EQ(lines.back(), "]");
    for (std::size_t i = 1; i <= count; ++i) {
      std::string object = lines[i];
      if (i < count) {
        ASSERT_EQ(object.back(), ',') << object;
        object.pop_back();
      }
      const OrderedJson disk = Parsed(object);
      EXPECT_TRUE(disk.is_object()) << object;
      EXPECT_EQ(disk.value("position", -1), static_cast<int>(i - 1)) << object;
    }
  }
}

// The quotes and the backslash of C's label come back unchanged.
TEST_F(VrxTest, ListAsJsonEscapesQuotesAndBackslashes) {
  const Outcome outcome = Run({"list", "@", "--json"});
  const OrderedJson json = Parsed(outcome.out);
  ASSERT_EQ(json.size(), 4u) << outcome.out;
  EXPECT_EQ(json[2]["label"], Padded("say \"hi\" \\ bye", 14, 32));
  EXPECT_EQ(json[2]["trimmedLabel"], "say \"hi\" \\ bye");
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
