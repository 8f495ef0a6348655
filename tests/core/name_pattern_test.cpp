// The pattern of a find: wildcards, sets, found anywhere without wildcards, paths, and case and
// diacritics left out.
#include "diskimage/name_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text/utf8.h"
#include "tests/support/table_rows.h"

namespace name_pattern_test {
namespace {

using diskimage::NamePattern;

// One row serves both parameterized tests below: `matches` is the answer expected from
// MatchesText, and also from MatchesUnfolded whenever that gives one.
struct PatternCase {
  const char* name;
  const char* pattern;
  const char* text;
  bool matches;
};
using testing_support::PrintTo;

const PatternCase kCases[] = {
    {"PlainFoundAnywhere", "hry", "Staré Hry řeší", true},
    {"PlainWithoutDiacritics", "resi", "Hry řeší", true},
    {"PlainWithDiacriticsFindsPlainText", "řeší", "HRY RESI", true},
    {"PlainIgnoresCase", "PRINCE", "prince.exe", true},
    {"PlainNotThere", "doom", "prince.exe", false},
    {"StarMatchesTheWholeText", "*.exe", "PRINCE.EXE", true},
    {"StarPatternIsAnchored", "*.exe", "prince.exe.bak", false},
    {"StarInTheMiddle", "p*e.exe", "prince.exe", true},
    {"LeadingTextAnchored", "pri*", "oprince", false},
    {"QuestionMarkIsOneCharacter", "d??m.exe", "doom.exe", true},
    {"QuestionMarkNotNone", "doom?.exe", "doom.exe", false},
    {"QuestionMarkIsOneLetterWithItsDiacritic", "k?n", "kůň", true},
    {"Set", "[abc]*", "bios.bin", true},
    {"SetNotMatching", "[abc]*", "dos.bin", false},
    {"Range", "file[0-9].txt", "FILE7.TXT", true},
    {"NegatedSet", "file[!0-9].txt", "file7.txt", false},
    {"NegatedWithCaret", "file[^0-9].txt", "filea.txt", true},
    {"SetWithDiacritics", "[čd]*", "cesta", true},
    {"CloseBracketFirstInASet", "[]x]", "]", true},
    {"UnclosedBracketIsACharacter", "a[b", "xa[by", true},
    {"StarAlone", "*", "anything at all", true},
    {"StarMatchesEmpty", "*", "", true},
    {"ManyStarsNoBlowUp", "*a*a*a*a*a*a*a*b",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    {"SharpSIsTwoLetters", "strasse", "Straße", true},
    {"PathPatternAnyFolder", "games/*.exe", "/OLD/GAMES/X.EXE", true},
    {"PathPatternFromTheRoot", "/games/*.exe", "/OLD/GAMES/X.EXE", false},
    {"PathPatternRootMatches", "/games/*.exe", "/GAMES/X.EXE", true},
    {"PathPlainAnywhere", "hry/akc", "/Hry řeší/Hry/Akční/x", true},
    {"PathPlainFromTheRoot", "/hry", "/Hry řeší/x", true},
    {"PathPlainFromTheRootOnly", "/akc", "/Hry/Akční", false},
};

class Pattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Pattern, Matches) {
  const PatternCase& row = GetParam();
  const auto pattern = NamePattern::Compile(row.pattern);
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->MatchesText(row.text), row.matches);
}

// The shortcut over stored names, where it answers, answers as the folded name does.
TEST_P(Pattern, StoredNamesAnswerAsFoldedOnes) {
  const PatternCase& row = GetParam();
  const auto pattern = NamePattern::Compile(row.pattern);
  std::u16string units;
  // The loop has no step of its own: NextUtf8 moves `pos` past the character it decodes, so the
  // two bytes of "ů" become one unit.
  for (std::size_t pos = 0; pos < std::string_view(row.text).size();) {
    const char32_t cp = *text::NextUtf8(row.text, pos);
    // A character from 0x10000 up needs two UTF-16 units, and the cast below would cut it to a
    // wrong one.
    if (cp >= 0x10000) GTEST_SKIP() << "no such names in the rows";
    units.push_back(static_cast<char16_t>(cp));
  }
  // No answer is a valid result, meaning that the name has to be folded first, so only a given
  // answer is compared.
  if (const auto answer = pattern->MatchesUnfolded(units)) {
    EXPECT_EQ(*answer, row.matches);
  }
  const std::string_view bytes(row.text);
  // Only ASCII text has the same bytes in UTF-8 as in a one-byte-per-character name. The cast
  // matters where char is signed: 0xC5 would be negative there and pass as below 0x80.
  if (std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const auto answer = pattern->MatchesUnfolded(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (answer) {
      EXPECT_EQ(*answer, row.matches);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, Pattern, ::testing::ValuesIn(kCases), testing_support::RowName());

TEST(NamePattern, StoredNamesNeedFoldingOnlyBeyondAscii) {
  const auto hry = NamePattern::Compile("hry");
  // The plain "HRY" settles the match despite the "é" elsewhere in the name.
  EXPECT_EQ(hry->MatchesUnfolded(std::u16string_view(u"Staré HRY")), true);
  EXPECT_EQ(hry->MatchesUnfolded(std::u16string_view(u"DOOM.EXE")), false);
  // The "ŕ" might fold to the "r" the pattern needs, so neither true nor false can be given yet.
  EXPECT_EQ(hry->MatchesUnfolded(std::u16string_view(u"Hŕy")), std::nullopt);
  // A wildcard pattern gets no answer here even though the name is pure ASCII.
  EXPECT_EQ(NamePattern::Compile("*.exe")->MatchesUnfolded(std::u16string_view(u"A.EXE")),
            std::nullopt);
}

TEST(NamePattern, EmptyIsNoPattern) {
  EXPECT_FALSE(NamePattern::Compile(""));
}

TEST(NamePattern, PathsOnlyWithASlash) {
  EXPECT_TRUE(NamePattern::Compile("a/b")->MatchesPaths());
  EXPECT_FALSE(NamePattern::Compile("a*b")->MatchesPaths());
}

}  // namespace
}  // namespace name_pattern_test
