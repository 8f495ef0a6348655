// The text of FAT disks: code page 852 against glibc's iconv "CP852", UTF-16 long names, and
// the lower case and folding that names and searches use.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>
#include <wctype.h>
#endif

#include <string>

#include "platform/text/cp852.h"
#include "platform/text/search_fold.h"
#include "platform/text/utf8.h"
#include "tests/support/iconv.h"
#include "tests/support/table_rows.h"

namespace {

using testing_support::Iconv;
using testing_support::Utf8;

TEST(Cp852, EveryByteDecodesAsIconvDecodesIt) {
  Iconv decode("UTF-8", "CP852");
  if (!decode.Ok()) GTEST_SKIP() << "glibc iconv has no CP852 here";
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(text::Cp852ToUtf8(byte), decode(byte));
    EXPECT_EQ(Utf8(text::Cp852CodePoint(static_cast<std::uint8_t>(b))), decode(byte));
  }
}

TEST(Cp852, CzechShortNames) {
  // "ŽLUŤOUČK", "PŘÍLIŠ", as Czech DOS wrote them.
  EXPECT_EQ(text::Cp852ToUtf8("\xA6LU\x9BOU\xAC"
                              "K"),
            "ŽLUŤOUČK");
  EXPECT_EQ(text::Cp852ToUtf8("P\xFC\xD6LI\xE6"), "PŘÍLIŠ");
}

TEST(Utf16, LongNamesToUtf8) {
  EXPECT_EQ(text::Utf16ToUtf8(u"Hry řeší"), "Hry řeší");
  EXPECT_EQ(text::Utf16ToUtf8(u"\U0001F600!"), "\xF0\x9F\x98\x80!");
  // A surrogate without its partner is no character: U+FFFD, and the next unit still counts.
  EXPECT_EQ(text::Utf16ToUtf8(std::u16string(u"a") + u'\xDC00' + u'b'),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(text::Utf16ToUtf8(std::u16string(u"a") + u'\xD800'), "a\xEF\xBF\xBD");
  EXPECT_EQ(text::Utf16ToUtf8(std::u16string(1, u'\xD800') + u'\xD800' + u'\xDC00'),
            "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

TEST(Utf16, FromUtf8) {
  EXPECT_EQ(text::Utf8ToUtf16("Hry řeší"), u"Hry řeší");
  EXPECT_EQ(text::Utf8ToUtf16("\xF0\x9F\x98\x80!"), u"\U0001F600!");
  // Each byte of a malformed sequence is one U+FFFD; what follows still reads.
  EXPECT_EQ(text::Utf8ToUtf16("a\xC3(b"), u"a\uFFFD(b");
  EXPECT_EQ(text::Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
  EXPECT_EQ(text::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // an overlong "/"
}

// The system's own lower case of a character of the Basic Multilingual Plane: glibc's in its
// C.UTF-8 locale, Windows' in its invariant locale.
class SystemLower {
 public:
#ifdef _WIN32
  bool Ok() const {
    return true;
  }
  char32_t operator()(char32_t cp) const {
    wchar_t in = static_cast<wchar_t>(cp);
    wchar_t out = in;
    return LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, &in, 1, &out, 1, nullptr, nullptr,
                         0) == 1
               ? out
               : cp;
  }
#else
  SystemLower() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {}
  ~SystemLower() {
    if (Ok()) freelocale(utf8_);
  }
  bool Ok() const {
    return utf8_ != static_cast<locale_t>(nullptr);
  }
  char32_t operator()(char32_t cp) const {
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8_));
  }

 private:
  locale_t utf8_;
#endif
};

TEST(LowerLatin, AsGlibcLowersEveryLetterItCovers) {
  const SystemLower lower;
  if (!lower.Ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  for (char32_t cp = 0; cp < 0x180; ++cp) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    // U+0130 lowers to "i" in glibc, but to "i" with a dot above in Unicode's full mapping:
    // it is left as it is.
    const auto expected = cp == 0x130 ? cp : lower(cp);
    EXPECT_EQ(text::LowerLatin(cp), expected);
  }
  EXPECT_EQ(text::LowerLatin(U'Ж'), U'Ж') << "beyond Latin Extended-A, as it is";
}

struct FoldCase {
  const char* name;
  const char* text;
  const char* folded;
};
using testing_support::PrintTo;
const FoldCase kFolds[] = {
    {"CzechLetters", "Hry ŘEŠÍ Žluťoučký kůň", "hry resi zlutoucky kun"},
    {"Slovak", "Ľúbostná báseň ô ä", "lubostna basen o a"},
    {"Polish", "Łódź", "lodz"},
    {"German", "Straße", "strasse"},
    {"AsciiKept", "README.TXT 123", "readme.txt 123"},
    {"SignsKept", "a×b÷c", "a×b÷c"},
    {"OtherScriptsKept", "Ж€", "Ж€"},
    {"BrokenUtf8",
     "a\xFF"
     "b",
     "a\xEF\xBF\xBD"
     "b"},
};

class Fold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Fold, LowerCaseWithoutDiacritics) {
  const std::u32string folded = text::FoldUtf8(GetParam().text);
  std::string utf8;
  for (const char32_t cp : folded) text::AppendUtf8(utf8, cp);
  EXPECT_EQ(utf8, GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(Texts, Fold, ::testing::ValuesIn(kFolds), testing_support::RowName());

}  // namespace
