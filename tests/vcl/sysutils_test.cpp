// The run-time routines: StrToInt's exact grammar, Pos, the path helpers, the native path.
#include "platform/vcl/sysutils.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "platform/text/cp1250.h"

namespace vcl {
namespace {

// One row of the table: the name ends up in the test's own name, so it has to be unique and made
// of letters, digits or underscores, as GoogleTest demands.
struct StrToIntCase {
  const char* name;
  AnsiString text;
  std::optional<int> value;  // nothing: EConvertError
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StrToIntCase. A failing row is then printed by its name and not as raw bytes.
void PrintTo(const StrToIntCase& c, std::ostream* os) {
  *os << c.name;
}

class StrToIntTest : public ::testing::TestWithParam<StrToIntCase> {};

TEST_P(StrToIntTest, ValueOrConversionError) {
  const StrToIntCase& c = GetParam();
  // Asks whether a value is there, not whether it is nonzero: the row "0" holds the value 0 and
  // still takes this branch.
  if (c.value) {
    EXPECT_EQ(StrToInt(c.text), *c.value);
    return;
  }
  // Caught by hand and not with EXPECT_THROW because the message is checked too. An exception of
  // another type passes this handler, and GoogleTest reports it as a failure.
  try {
    StrToInt(c.text);
    ADD_FAILURE() << "accepted";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'" + c.text + "' is not a valid integer value");
  }
}

// A sign comes before the hexadecimal mark, so "-$10" is -(1 * 16 + 0) = -16 while "$-1" is
// refused. The limit depends on the sign: "-0x80000000" is INT_MIN, but the same digits without
// the minus are one too many. "VeryLong" overflows 64 bits as well, so adding up in a wider
// integer is not enough, and "LeadingZeros" shows that a long text alone is no overflow.
INSTANTIATE_TEST_SUITE_P(
    Grammar, StrToIntTest,
    ::testing::Values(
        StrToIntCase{"Zero", "0", 0}, StrToIntCase{"LastPosition", "4953", 4953},
        StrToIntCase{"PastLastPosition", "4954", 4954}, StrToIntCase{"MinusOne", "-1", -1},
        StrToIntCase{"CancelValue", "65536", 65536}, StrToIntCase{"LeadingBlank", " 12", 12},
        StrToIntCase{"LeadingBlanks", "   7", 7}, StrToIntCase{"BlankThenSign", " -3", -3},
        StrToIntCase{"Plus", "+5", 5}, StrToIntCase{"MinusZero", "-0", 0},
        StrToIntCase{"LeadingZeros", "0000000000000000012", 12},
        StrToIntCase{"Max", "2147483647", INT_MAX}, StrToIntCase{"Min", "-2147483648", INT_MIN},
        StrToIntCase{"DollarHex", "$1F", 31}, StrToIntCase{"ZeroXHex", "0x1f", 31},
        StrToIntCase{"ZeroUpperXHex", "0X1F", 31}, StrToIntCase{"XHex", "x1f", 31},
        StrToIntCase{"UpperXHex", "X1f", 31}, StrToIntCase{"NegativeHex", "-$10", -16},
        StrToIntCase{"HexMax", "$7FFFFFFF", INT_MAX},
        StrToIntCase{"HexMin", "-0x80000000", INT_MIN},
        // Hexadecimal text is a number, not a bit pattern: beyond 2^31 - 1 it is refused.
        StrToIntCase{"HexAboveMax", "$80000000", std::nullopt},
        StrToIntCase{"HexAllOnes", "$FFFFFFFF", std::nullopt},
        StrToIntCase{"TrailingBlank", "12 ", std::nullopt},
        StrToIntCase{"InnerBlank", "1 2", std::nullopt},
        StrToIntCase{"Letters", "abc", std::nullopt},
        StrToIntCase{"DigitsThenLetters", "12abc", std::nullopt},
        StrToIntCase{"Empty", "", std::nullopt}, StrToIntCase{"OnlyBlank", " ", std::nullopt},
        StrToIntCase{"OnlySign", "-", std::nullopt},
        StrToIntCase{"Huge", "99999999999", std::nullopt},
        StrToIntCase{"AboveMax", "2147483648", std::nullopt},
        StrToIntCase{"BelowMin", "-2147483649", std::nullopt},
        StrToIntCase{"VeryLong", "1000000000000000000000000000000", std::nullopt},
        StrToIntCase{"DollarOnly", "$", std::nullopt},
        StrToIntCase{"ZeroXOnly", "0x", std::nullopt}, StrToIntCase{"XOnly", "x", std::nullopt},
        StrToIntCase{"NotHexDigit", "0x1g", std::nullopt},
        StrToIntCase{"SignAfterMark", "$-1", std::nullopt},
        StrToIntCase{"TwoSigns", "--1", std::nullopt},
        StrToIntCase{"PlusMinus", "+-1", std::nullopt},
        StrToIntCase{"BlankAfterSign", "- 5", std::nullopt},
        StrToIntCase{"Exponent", "1e3", std::nullopt},
        StrToIntCase{"LeadingTab", "\t5", std::nullopt},
        StrToIntCase{"Decimals", "1.0", std::nullopt},
        StrToIntCase{"CzechLetter", text::Cp1250("č"), std::nullopt}),
    [](const ::testing::TestParamInfo<StrToIntCase>& row) { return row.param.name; });

// The trailing blank has to survive into the message. The handler takes the base class, and what()
// has to give the same words that the table above reads from Message.
TEST(StrToInt, MessageQuotesTheTextAsEntered) {
  try {
    StrToInt("12 ");
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {  // one of the framework's family, for the handler
    EXPECT_STREQ(e.what(), "'12 ' is not a valid integer value");
  }
}

TEST(IntToStr, DecimalWithoutPadding) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-5), "-5");
  // Fits 32 bits only without a sign: narrowed to int it would come out as 4294206464 - 4294967296
  // = -760832.
  EXPECT_EQ(IntToStr(4294206464LL), "4294206464");
}

TEST(Pos, OneBasedExactSearch) {
  const AnsiString line = "0012 < unknown disk - need format? > ";
  // Four digits and a blank come first, so the "<" is character 6 counted from 1. Counting from 1
  // leaves 0 free to mean "not found".
  EXPECT_EQ(Pos("< unknown disk - need format? > ", line), 6);
  EXPECT_EQ(Pos("0012", line), 1);
  EXPECT_EQ(Pos("< UNKNOWN", line), 0);  // case-sensitive
  // The line ends in one blank and this text in two, so blanks at the end count in the match.
  EXPECT_EQ(Pos("format? >  ", line), 0);
  // An empty text is not found, whereas std::string::find would report it at the start.
  EXPECT_EQ(Pos("", line), 0);
}

// The directory keeps its separator, so in each row directory and name joined give the path again.
// Without a separator the directory is empty; with one at the end the name is.
TEST(PathHelpers, SplitAtTheLastSeparator) {
  struct Case {
    AnsiString path, directory, name;
  };
  for (const Case& c : {
           Case{"/home/u/disks/a.d80", "/home/u/disks/", "a.d80"},
           Case{"/a.tar.gz", "/", "a.tar.gz"},
           Case{"a.d80", "", "a.d80"},
           Case{"/home/u/", "/home/u/", ""},
#ifdef _WIN32
           // Windows separates at either slash, and after a drive.
           Case{"C:\\Disky\\a.d80", "C:\\Disky\\", "a.d80"},
           Case{"C:\\Disky/sub\\", "C:\\Disky/sub\\", ""},
           Case{"/x\\y.d80", "/x\\", "y.d80"},
           Case{"C:a.d80", "C:", "a.d80"},
           Case{"\\\\server\\share\\b.img", "\\\\server\\share\\", "b.img"},
#else
           Case{"/x\\y.d80", "/", "x\\y.d80"},  // a backslash belongs to the name here
#endif
       }) {
    EXPECT_EQ(ExtractFilePath(c.path), c.directory) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
  }
}

TEST(ParamStr, ZeroIsTheProgramFile) {
#ifdef _WIN32
  // Tied to the file name of the test program: renaming that program means changing it here and in
  // the other branch.
  EXPECT_EQ(ExtractFileName(ParamStr(0)), "test_vcl.exe");
  const AnsiString folder = ExtractFilePath(ParamStr(0));
  // Stops the test on a short folder, since substr(1, 2) and back() below need characters to look
  // at.
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder.substr(1, 2), ":\\");  // a drive's full path
  EXPECT_EQ(folder.back(), '\\');
#else
  EXPECT_EQ(ExtractFileName(ParamStr(0)), "test_vcl");
  EXPECT_EQ(ExtractFilePath(ParamStr(0)).front(), '/');
#endif
  // An index beyond the arguments gives an empty text, not an exception.
  EXPECT_EQ(ParamStr(1000), "");
}

TEST(NativePath, Windows1250BecomesTheUtf8Name) {
  // The literal is UTF-8 in this source, so Cp1250 first makes the input: "č" goes in as the one
  // byte E8 and has to come out as the two bytes C4 8D.
  EXPECT_EQ(NativePath(text::Cp1250("/tmp/Disketa čřž.d80")).string(), "/tmp/Disketa čřž.d80");
  EXPECT_EQ(NativePath("/tmp/plain.d80").string(), "/tmp/plain.d80");
}

TEST(NativePath, AnUndefinedByteIsRefusedNotReplaced) {
  // Windows-1250 assigns no character to 81. The dot also ends the hex escape; a hexadecimal digit
  // in its place would be read as part of the number.
  EXPECT_THROW(NativePath("/tmp/a\x81.d80"), Exception);
}

}  // namespace
}  // namespace vcl
