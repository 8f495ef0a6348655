// The names the FAT12 writer gives: which names it takes, the short names Windows would make of
// them (code page 852), their long-name entries against the test builder's, and volume labels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "diskimage/fat12_folder.h"
#include "diskimage/fat12_names.h"
#include "platform/text/utf8.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/table_rows.h"

namespace {

namespace fat12 = diskimage::fat12;
using fat12::NameProblem;
using testing_support::PrintTo;

// Checks the name rules of the FAT12 writer from tables of rows, each table feeding one
// parameterized test. A name is first accepted or refused, then turned into its 11-byte short
// name, case flags and, where needed, a long name, which is in turn laid out as folder entries.
// Further tables cover names compared without case, volume labels, and times packed into DOS date
// and time words. Short names and labels are compared as full 11-byte strings, so the padding
// blanks in the rows count.
std::string Text(const fat12::ShortName11& name) {
  return std::string(name.begin(), name.end());
}

// Pads with blanks on the right, as a folder entry stores a short name. The text may have at most
// 11 bytes, since the copy is bounded by the text and not by the array.
fat12::ShortName11 Name11(std::string_view text) {
  fat12::ShortName11 name;
  name.fill(' ');
  std::copy(text.begin(), text.end(), name.begin());
  return name;
}

struct CheckRow {
  const char* name;
  // A std::string rather than a literal, so that rows can build names of an exact length.
  std::string text;
  NameProblem problem;
};
// The limit is 255 UTF-16 units: 255 letters pass and 256 do not. A leading blank is taken, while
// a trailing blank or dot is refused, which also rules out "." and "..". In the Control row the z
// ends the hex escape, as it is no hex digit.
const CheckRow kChecks[] = {
    {"Czech", "Hry řeší", NameProblem::kNone},
    {"LeadingBlank", " a", NameProblem::kNone},
    {"Longest", std::string(255, 'a'), NameProblem::kNone},
    {"Empty", "", NameProblem::kEmpty},
    {"OneTooLong", std::string(256, 'a'), NameProblem::kTooLong},
    {"TooLongInUtf16",
     [] {
       std::string s;
       // 128 characters outside the basic plane make 256 units, one over the limit, though a count
       // of characters would let them pass.
       for (int i = 0; i < 128; ++i) s += "\xF0\x9F\x98\x80";  // two units each
       return s;
     }(),
     NameProblem::kTooLong},
    {"Slash", "a/b", NameProblem::kForbiddenCharacter},
    {"Backslash", "a\\b", NameProblem::kForbiddenCharacter},
    {"Colon", "c:x", NameProblem::kForbiddenCharacter},
    {"Star", "*.txt", NameProblem::kForbiddenCharacter},
    {"Question", "a?", NameProblem::kForbiddenCharacter},
    {"Quote", "a\"b", NameProblem::kForbiddenCharacter},
    {"Angles", "<a>", NameProblem::kForbiddenCharacter},
    {"Bar", "a|b", NameProblem::kForbiddenCharacter},
    {"Control", "a\x01z", NameProblem::kForbiddenCharacter},
    {"TrailingDot", "notes.", NameProblem::kTrailingDotOrBlank},
    {"TrailingBlank", "notes ", NameProblem::kTrailingDotOrBlank},
    {"Dot", ".", NameProblem::kTrailingDotOrBlank},
    {"DotDot", "..", NameProblem::kTrailingDotOrBlank},
    {"BrokenUtf8", "a\xFF", NameProblem::kNotUtf8},
};

class Check : public ::testing::TestWithParam<CheckRow> {};

TEST_P(Check, TakesWhatFatCanName) {
  EXPECT_EQ(fat12::CheckName(GetParam().text), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Names, Check, ::testing::ValuesIn(kChecks), testing_support::RowName());

// The short names Windows makes: its documented basis-name and numeric-tail rules, with
// Czech letters in code page 852 (Ž 0xA6, Ť 0x9B, Ň 0xD5).
struct ShortRow {
  const char* name;
  const char* longName;
  // Short names already in the folder, in the padded 11-byte form that the lookup in the test
  // compares.
  std::vector<std::string> taken;
  const char* shortName;  // 11 bytes
  // 0x08 stands for a base in small letters, 0x10 for an extension in small letters, 0x18 for
  // both. With these flags a name such as readme.txt needs no long-name entries.
  std::uint8_t caseFlags;
  // False where the short name and the flags alone give the name back; the stored long name must
  // then be empty.
  bool keepsLongName;
};
// Program Files loses its blank, is cut to six letters and gets ~1. With ~1 to ~9 taken, the tail
// ~10 needs three places, so the base shrinks to PROGR. ReadMe.txt fits 8.3 and gets no tail
// unless README is taken, but its mixed case still needs a long name. Signs and letters that a
// short name can't hold become underscores. The literal with \xD5 is split because the A and F
// after it would be read as hex digits.
const ShortRow kShortNames[] = {
    {"Capitals", "README.TXT", {}, "README  TXT", 0x00, false},
    {"SmallLetters", "readme.txt", {}, "README  TXT", 0x18, false},
    {"SmallBaseOnly", "readme.TXT", {}, "README  TXT", 0x08, false},
    {"SmallExtensionOnly", "README.txt", {}, "README  TXT", 0x10, false},
    {"NoExtension", "abc", {}, "ABC        ", 0x08, false},
    {"MixedCase", "ReadMe.txt", {}, "README  TXT", 0x00, true},
    {"Blank", "Program Files", {}, "PROGRA~1   ", 0x00, true},
    {"SecondTail", "Program Files", {"PROGRA~1   "}, "PROGRA~2   ", 0x00, true},
    {"TenthTail",
     "Program Files",
     {"PROGRA~1   ", "PROGRA~2   ", "PROGRA~3   ", "PROGRA~4   ", "PROGRA~5   ", "PROGRA~6   ",
      "PROGRA~7   ", "PROGRA~8   ", "PROGRA~9   "},
     "PROGR~10   ",
     0x00,
     true},
    {"TakenBasis", "ReadMe.txt", {"README  TXT"}, "README~1TXT", 0x00, true},
    {"NineCharacters", "ABCDEFGHI", {}, "ABCDEF~1   ", 0x00, true},
    {"LongExtension", "data.json", {}, "DATA~1  JSO", 0x00, true},
    {"ManyDots", "my.file.name.txt", {}, "MYFILE~1TXT", 0x00, true},
    {"LeadingDot", ".profile", {}, "PROFIL~1   ", 0x00, true},
    {"LeadingBlanks", "  spaced name.txt", {}, "SPACED~1TXT", 0x00, true},
    {"SignsNoShortNameHolds", "a+b=c.txt", {}, "A_B_C~1 TXT", 0x00, true},
    {"Czech", "Žluťoučký kůň.doc", {}, "\xA6LU\x9BOU~1DOC", 0x00, true},
    {"CzechCapitals",
     "ŇAFKA",
     {},
     "\xD5"
     "AFKA      ",
     0x00,
     false},
    // Small letters beyond ASCII keep their long name: some readers of the case flags raise
    // only ASCII.
    {"CzechSmall",
     "ňafka",
     {},
     "\xD5"
     "AFKA      ",
     0x00,
     true},
    {"NotInCodePage", "日本.txt", {}, "__~1    TXT", 0x00, true},
};

class Short : public ::testing::TestWithParam<ShortRow> {};

TEST_P(Short, AsWindowsMakesIt) {
  const ShortRow& row = GetParam();
  std::set<std::string> taken(row.taken.begin(), row.taken.end());
  // MakeStoredName asks the callback about candidate names, so the rows can play a folder that
  // already holds some of them.
  const fat12::StoredName stored = fat12::MakeStoredName(
      row.longName, [&taken](const fat12::ShortName11& n) { return taken.contains(Text(n)); });
  EXPECT_EQ(Text(stored.shortName), row.shortName);
  EXPECT_EQ(stored.caseFlags, row.caseFlags);
  EXPECT_EQ(!stored.longName.empty(), row.keepsLongName);
  if (row.keepsLongName) {
    EXPECT_EQ(stored.longName, *text::Utf8ToUtf16(row.longName));
  }
}

INSTANTIATE_TEST_SUITE_P(Names, Short, ::testing::ValuesIn(kShortNames),
                         testing_support::RowName());

// One entry for the short name, plus one for each 13 UTF-16 units begun: 13 letters take 1 + 1, 14
// take 1 + 2, and 255 take 1 + 20.
TEST(ShortName, EntriesCountTheLongNameParts) {
  // Reports each candidate as free, so the counts don't depend on other names in a folder.
  const auto never = [](const fat12::ShortName11&) { return false; };
  EXPECT_EQ(fat12::MakeStoredName("README.TXT", never).Entries(), 1u);
  EXPECT_EQ(fat12::MakeStoredName(std::string(13, 'a'), never).Entries(), 2u);
  EXPECT_EQ(fat12::MakeStoredName(std::string(14, 'a'), never).Entries(), 3u);
  EXPECT_EQ(fat12::MakeStoredName(std::string(255, 'a'), never).Entries(), 21u);
}

// Against the builder's entries, made from the layout of a long-name entry alone.
TEST(LongNameEntries, AsTheBuilderLaysThemOut) {
  // The lengths lie around the 13 units of one part: 12 leave room for the terminator, 13 fill the
  // part without one, and 14 spill into a second part. The smile takes two units, a surrogate
  // pair.
  for (const std::u16string& name :
       {std::u16string(u"a"), std::u16string(12, u'b'), std::u16string(13, u'c'),
        std::u16string(14, u'd'), std::u16string(u"Příliš dlouhé jméno souboru.txt"),
        std::u16string(u"\U0001F600 smile"), std::u16string(255, u'e')}) {
    SCOPED_TRACE(name.size());
    // Both sides get the same short name, because each long-name entry carries a checksum of it.
    const auto made = fat12::LongNameEntries(name, Name11("PRILIS~1TXT"));
    const auto expected = testing_support::LongNameEntries(name, "PRILIS~1TXT");
    // Stops on unequal counts, since the loop indexes both lists by the size of the first.
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_TRUE(std::equal(made[i].begin(), made[i].end(), expected[i].begin())) << i;
    }
  }
}

struct SameRow {
  const char* name;
  const char* a;
  const char* b;
  bool same;
};
// Case is folded beyond ASCII, but diacritics still tell names apart, and ß does not grow into SS.
const SameRow kSame[] = {
    {"Ascii", "readme.txt", "README.TXT", true},
    {"Czech", "Kůň.TXT", "KŮŇ.txt", true},
    {"Diacritics", "Hry řeší", "Hry resi", false},
    {"SharpS", "Straße", "STRASSE", false},
    {"Longer", "abc", "abcd", false},
};

class Same : public ::testing::TestWithParam<SameRow> {};

// Compared both ways round, so that the result can't depend on which name comes first.
TEST_P(Same, NamesTellNoCaseApart) {
  EXPECT_EQ(fat12::SameFatName(GetParam().a, GetParam().b), GetParam().same);
  EXPECT_EQ(fat12::SameFatName(GetParam().b, GetParam().a), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Names, Same, ::testing::ValuesIn(kSame), testing_support::RowName());

struct LabelRow {
  const char* name;
  const char* label;
  // Null where the label is refused; the test then checks the problem and leaves the bytes alone.
  const char* bytes;  // 11
  bool empty;
  fat12::LabelProblem problem;
};
// An empty or blank label counts as none and gets the bytes of NO NAME. Eleven characters fit and
// twelve do not. Czech letters are refused here, although short file names can hold them in code
// page 852.
const LabelRow kLabels[] = {
    {"None", "", "NO NAME    ", true, fat12::LabelProblem::kNone},
    {"Blanks", "   ", "NO NAME    ", true, fat12::LabelProblem::kNone},
    {"Capitals", "hry", "HRY        ", false, fat12::LabelProblem::kNone},
    {"Signs", "my disk #1!", "MY DISK #1!", false, fat12::LabelProblem::kNone},
    {"Czech", "Hry řeší", nullptr, false, fat12::LabelProblem::kBeyondAscii},
    {"TrailingBlanks", "disk 1   ", "DISK 1     ", false, fat12::LabelProblem::kNone},
    {"Longest", "ABCDEFGHIJK", "ABCDEFGHIJK", false, fat12::LabelProblem::kNone},
    {"TooLong", "ABCDEFGHIJKL", nullptr, false, fat12::LabelProblem::kTooLong},
    {"Dot", "a.b", nullptr, false, fat12::LabelProblem::kForbiddenCharacter},
    {"Plus", "a+b", nullptr, false, fat12::LabelProblem::kForbiddenCharacter},
    {"OtherScript", "日本", nullptr, false, fat12::LabelProblem::kBeyondAscii},
    {"BrokenUtf8", "\xFF", nullptr, false, fat12::LabelProblem::kNotUtf8},
};

class LabelText : public ::testing::TestWithParam<LabelRow> {};

TEST_P(LabelText, InAsciiCapitals) {
  const fat12::Label label = fat12::MakeLabel(GetParam().label);
  EXPECT_EQ(label.problem, GetParam().problem);
  if (GetParam().bytes == nullptr) return;
  EXPECT_EQ(Text(label.bytes), GetParam().bytes);
  EXPECT_EQ(label.empty, GetParam().empty);
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelText, ::testing::ValuesIn(kLabels),
                         testing_support::RowName());

struct StampRow {
  const char* name;
  fat12::DosTime time;
  std::uint16_t date;
  std::uint16_t clock;
};
// A date word counts years from 1980 in seven bits, so 2107 is the last; a time word counts
// seconds in twos, so 11 becomes 10. A time before or after that span becomes its first or last
// moment as a whole, not just in its year. Within the span each field is clamped by itself: month
// 13 to 12, day 40 to 31, hour 25 to 23.
const StampRow kStamps[] = {
    {"OddSecondRoundedDown",
     {2024, 6, 12, 13, 45, 11},
     testing_support::DosDate(2024, 6, 12),
     testing_support::DosTime(13, 45, 10)},
    {"First", {1980, 1, 1, 0, 0, 0}, testing_support::DosDate(1980, 1, 1), 0},
    {"Last",
     {2107, 12, 31, 23, 59, 58},
     testing_support::DosDate(2107, 12, 31),
     testing_support::DosTime(23, 59, 58)},
    {"Before1980", {1979, 12, 31, 23, 59, 59}, testing_support::DosDate(1980, 1, 1), 0},
    {"After2107",
     {2150, 3, 1, 8, 0, 0},
     testing_support::DosDate(2107, 12, 31),
     testing_support::DosTime(23, 59, 58)},
    {"MonthOutOfRange",
     {2000, 13, 40, 25, 61, 61},
     testing_support::DosDate(2000, 12, 31),
     testing_support::DosTime(23, 59, 58)},
};

class Stamp : public ::testing::TestWithParam<StampRow> {};

TEST_P(Stamp, DosWordsOfATime) {
  const fat12::DosStamp stamp = fat12::EncodeDosTime(GetParam().time);
  EXPECT_EQ(stamp.date, GetParam().date);
  EXPECT_EQ(stamp.time, GetParam().clock);
}

INSTANTIATE_TEST_SUITE_P(Times, Stamp, ::testing::ValuesIn(kStamps), testing_support::RowName());

}  // namespace
