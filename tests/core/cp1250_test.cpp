// The Windows-1250 codec against glibc's iconv "CP1250", for every byte and every character.
#include "platform/text/cp1250.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/iconv.h"

namespace {

using testing_support::Iconv;
using testing_support::Utf8;

class Cp1250AgainstIconv : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!decode_.Ok() || !encode_.Ok()) GTEST_SKIP() << "glibc iconv has no CP1250 here";
  }
  Iconv decode_{"UTF-8", "CP1250"};
  Iconv encode_{"CP1250", "UTF-8"};
};

TEST_F(Cp1250AgainstIconv, EveryByteDecodesAsIconvDecodesIt) {
  std::string undefined;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const auto expected = decode_(byte);
    if (expected) {
      EXPECT_EQ(text::Cp1250ToUtf8(byte), *expected);
    } else {
      undefined += byte;
      // Raw bytes from disk images must still show.
      EXPECT_EQ(text::Cp1250ToUtf8(byte), "\xEF\xBF\xBD");
    }
  }
  EXPECT_EQ(undefined, "\x81\x83\x88\x90\x98");
}

TEST_F(Cp1250AgainstIconv, EveryCharacterEncodesAsIconvEncodesIt) {
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;  // surrogates are no characters
    SCOPED_TRACE(static_cast<unsigned>(cp));
    const std::string utf8 = Utf8(cp);
    ASSERT_EQ(text::Utf8ToCp1250(utf8), encode_(utf8));
  }
  for (char32_t cp : {U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
    EXPECT_EQ(text::Utf8ToCp1250(Utf8(cp)), std::nullopt);
  }
}

TEST_F(Cp1250AgainstIconv, CzechTextRoundTrips) {
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy. Chyba načítání VRX";
  const auto bytes = text::Utf8ToCp1250(czech);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes, encode_(czech));
  EXPECT_EQ(text::Cp1250ToUtf8(*bytes), czech);
  EXPECT_EQ(text::Cp1250(czech), *bytes);
}

// A name that the code page cannot hold must never turn into another name.
TEST(Cp1250, RefusesWhatItCannotRepresent) {
  const struct {
    const char* name;
    std::string utf8;
  } cases[] = {
      {"SpanishEnye", "ma\u00F1ana.d80"},
      {"Cyrillic", "\u0436.img"},
      {"Emoji", "hra\U0001F600.d80"},
      {"LoneContinuationByte", "a\x80z"},
      {"TruncatedSequence", "hra\xC4"},
      {"OverlongSlash",
       "..\xC0\xAF"
       "etc"},
      {"OverlongLetter", "\xE0\x81\x81"},
      {"EncodedSurrogate", "\xED\xA0\x80"},
      {"BeyondUnicode", "\xF4\x90\x80\x80"},
      {"FiveByteLead", "\xF8\x88\x80\x80\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::Utf8ToCp1250(c.utf8), std::nullopt);
  }
}

TEST(Cp1250, LossyEncodingShowsQuestionMarks) {
  EXPECT_EQ(text::Utf8ToCp1250Lossy("ma\u00F1ana \u010D"), "ma?ana \xE8");
}

// For display every byte is one character that takes a cell: the decoding of every other byte
// unchanged, the undefined bytes and DEL as U+2591, the soft hyphen (drawn as nothing) as '-'.
// Paths keep the strict decoding (U+FFFD, which no name encodes back to).
TEST(Cp1250, DisplayGivesEveryByteOneCell) {
  const std::string shade = "\xE2\x96\x91";
  for (int b = 0x20; b < 0x100; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string shown = text::Cp1250ToUtf8ForDisplay(byte);
    const std::string strict = text::Cp1250ToUtf8(byte);
    SCOPED_TRACE(b);
    if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98 || b == 0x7F) {
      EXPECT_EQ(shown, shade);
    } else if (b == 0xAD) {
      EXPECT_EQ(shown, "-");
    } else {
      EXPECT_EQ(shown, strict);
    }
  }
  EXPECT_EQ(text::Cp1250ToUtf8("\x81"), "\xEF\xBF\xBD");
  EXPECT_EQ(text::Utf8ToCp1250(text::Cp1250ToUtf8("a\x81")), std::nullopt);
}

}  // namespace
