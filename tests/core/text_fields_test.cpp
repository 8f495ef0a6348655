// Fixed-width text fields from disk bytes, and left-padded numbers.
#include "diskimage/text_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a view so that zeros inside the text survive: the cases pass a std::string made with the s
// suffix, as a plain literal would end at its first zero.
Bytes Of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

struct FieldCase {
  const char* name;
  Bytes bytes;
  std::size_t start;
  int length;
  char fill;
  std::string expected;
};

TEST(FieldText, Cases) {
  using namespace std::string_literals;
  // In a longer field the first zero ends the text and the fill takes the rest, so "AB\0CD" gives
  // "AB" and three blanks. A field of length 1 differs: its zero shows as "?". Literals are split
  // after some hex escapes because a following A or B would be read as another hex digit.
  const FieldCase cases[] = {
      {"NameThenZeros", Of("DEMO\0\0\0\0\0\0"s), 0, 10, ' ', "DEMO      "},
      {"ZeroEndsTheText", Of("AB\0CD"s), 0, 5, ' ', "AB   "},
      {"ZeroFirst", Of("\0XYZ"s), 0, 4, ' ', "    "},
      {"ControlBytesShowAsQuestionMarks",
       Of("\x01"
          "A\x1F"
          "B\x0A"),
       0, 5, ' ', "?A?B?"},
      {"PrintableAndHighBytesPass", Of(" ~\x7F\x80\x9A\xE8\xFF"), 0, 7, ' ',
       " ~\x7F\x80\x9A\xE8\xFF"},
      {"TakesAtMostLength", Of("ABCDEFGH"), 0, 3, ' ', "ABC"},
      {"FromStart", Of("xxDEMO"), 2, 4, ' ', "DEMO"},
      {"FillCharacterUsed", Of("AB\0"s), 0, 5, '.', "AB..."},
      {"OneCharacterZeroShowsQuestionMark", Of("\0"s), 0, 1, ' ', "?"},
      {"OneCharacterBlank", Of(" "), 0, 1, ' ', " "},
      {"OneCharacterControl", Of("\x05"), 0, 1, ' ', "?"},
      {"OneCharacterLetter", Of("0"), 0, 1, ' ', "0"},
      {"PastTheEndCountsAsZero", Of("ABC"), 1, 6, ' ', "BC    "},
      {"StartBeyondTheEnd", Of("ABC"), 9, 3, ' ', "   "},
      {"Longest", Bytes(300, 'Q'), 0, 255, ' ', std::string(255, 'Q')},
  };
  // The trace puts the row's name into a failure message, and EXPECT_EQ lets the remaining rows
  // run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(diskimage::FieldText(c.bytes, c.start, c.length, c.fill), c.expected);
  }
}

// The width is a minimum, and the pad is repeated once for each missing character, whatever its
// own length: 12 at width 4 lacks two, so "ab" is put in front twice and the result has six
// characters.
TEST(PadNumber, Cases) {
  const struct {
    long long number;
    int width;
    const char* pad;
    std::string expected;
  } cases[] = {
      {5, 2, "0", "05"},        {0, 2, "0", "00"},
      {123, 2, "0", "123"},  // never cut
      {4953, 6, " ", "  4953"}, {1234567, 6, " ", "1234567"},
      {7, 0, "0", "7"},         {-5, 4, " ", "  -5"},
      {-5, 4, "0", "00-5"},  // the pad goes in front of the sign
      {12, 4, "ab", "abab12"},  {LLONG_MIN, 2, "0", "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(diskimage::PadNumber(c.number, c.width, c.pad), c.expected);
  }
}

// Only blanks are padding: a '?' that stands for a control byte, and inner blanks, stay.
TEST(TrimBlanks, Cases) {
  // The high bytes 0xE8 and 0xFD must come through unchanged, and a field of nothing but blanks
  // becomes empty.
  const struct {
    std::string_view field;
    std::string_view expected;
  } cases[] = {
      {"DEMO      ", "DEMO"},
      {"  MID DLE  ", "MID DLE"},
      {"          ", ""},
      {"", ""},
      {"X", "X"},
      {"?tab? ", "?tab?"},
      {"\xE8"
       "ern\xFD  ",
       "\xE8"
       "ern\xFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    EXPECT_EQ(diskimage::TrimBlanks(c.field), c.expected);
  }
}

}  // namespace
