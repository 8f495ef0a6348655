// The text of FAT disks: code page 852 against glibc's iconv "CP852", UTF-16 long names, and
// the lower case and folding that names and searches use.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/support/windows_api.h"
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

TEST(Cp852, EveryCharacterEncodesAsIconvEncodesIt) {
  Iconv decode("UTF-8", "CP852");
  Iconv encode("CP852", "UTF-8");
  if (!decode.Ok() || !encode.Ok()) GTEST_SKIP() << "glibc iconv has no CP852 here";
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string utf8 = decode(std::string(1, static_cast<char>(b))).value_or("");
    std::size_t pos = 0;
    const auto cp = text::NextUtf8(utf8, pos);
    ASSERT_TRUE(cp);
    EXPECT_EQ(text::Cp852Byte(*cp), std::optional<std::uint8_t>(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(encode(utf8), std::string(1, static_cast<char>(b)));
  }
  for (const char32_t missing : {U'ÿ', U'ñ', U'€', U'日'}) {
    std::string utf8;
    text::AppendUtf8(utf8, missing);
    EXPECT_FALSE(text::Cp852Byte(missing)) << utf8;
    EXPECT_FALSE(encode(utf8)) << utf8;
  }
}

TEST(Cp852, CzechShortNames) {
  // "ŽLUŤOUČK", "PŘÍLIŠ", as Czech DOS wrote them.
  EXPECT_EQ(text::Cp852ToUtf8("\xA6LU\x9BOU\xAC"
                              "K"),
            "ŽLUŤOUČK");
  EXPECT_EQ(text::Cp852ToUtf8("P\xFC\xD6LI\xE6"), "PŘÍLIŠ");
}

TEST(Utf16, LongNamesFromUtf8) {
  EXPECT_EQ(text::Utf8ToUtf16("Hry řeší"), std::u16string(u"Hry řeší"));
  EXPECT_EQ(text::Utf8ToUtf16("\xF0\x9F\x98\x80!"), std::u16string(u"\U0001F600!"))
      << "past U+FFFF: a surrogate pair";
  EXPECT_EQ(text::Utf8ToUtf16(""), std::u16string());
  EXPECT_FALSE(text::Utf8ToUtf16("a\xFF"));
  EXPECT_FALSE(text::Utf8ToUtf16("\xED\xA0\x80")) << "a surrogate written as UTF-8";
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

TEST(Utf16, FromUtf8Lossy) {
  EXPECT_EQ(text::Utf8ToUtf16Lossy("Hry řeší"), u"Hry řeší");
  EXPECT_EQ(text::Utf8ToUtf16Lossy("\xF0\x9F\x98\x80!"), u"\U0001F600!");
  // Each byte of a malformed sequence is one U+FFFD; what follows still reads.
  EXPECT_EQ(text::Utf8ToUtf16Lossy("a\xC3(b"), u"a\uFFFD(b");
  EXPECT_EQ(text::Utf8ToUtf16Lossy("\xE2\x82"), u"\uFFFD\uFFFD");
  EXPECT_EQ(text::Utf8ToUtf16Lossy("\xC0\xAF"), u"\uFFFD\uFFFD");  // an overlong "/"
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

// The system's own upper case, glibc's or Windows', as SystemLower.
TEST(UpperLatin, AsTheSystemRaisesEveryLetterItCovers) {
#ifdef _WIN32
  const auto upper = [](char32_t cp) -> char32_t {
    wchar_t in = static_cast<wchar_t>(cp);
    wchar_t out = in;
    return LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &in, 1, &out, 1, nullptr, nullptr,
                         0) == 1
               ? out
               : cp;
  };
#else
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "no C.UTF-8 locale";
  const auto upper = [utf8](char32_t cp) {
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), utf8));
  };
#endif
  for (char32_t cp = 0; cp < 0x180; ++cp) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    // The micro sign, the dotless i and the long s have capitals outside these blocks (Greek
    // Mu, I, S) that are no capitals of theirs in the other direction: left as they are.
    const bool kept = cp == 0xB5 || cp == 0x131 || cp == 0x17F;
    EXPECT_EQ(text::UpperLatin(cp), kept ? cp : upper(cp));
  }
  EXPECT_EQ(text::UpperLatin(U'ж'), U'ж') << "beyond Latin Extended-A, as it is";
#ifndef _WIN32
  freelocale(utf8);
#endif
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
