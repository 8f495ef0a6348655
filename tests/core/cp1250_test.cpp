// The Windows-1250 codec against the system's own (glibc's iconv, or Windows' code page 1250),
// for every byte and every character.
#include "platform/text/cp1250.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/core/system_cp1250.h"

namespace {

using cp1250_test::SystemCp1250;

// UTF-8 of a code point, written here so that the codec is not checked against itself.
std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

class Cp1250AgainstIconv : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!system_.Ok()) GTEST_SKIP() << "this system converts no Windows-1250";
  }
  SystemCp1250 system_;
};

TEST_F(Cp1250AgainstIconv, EveryByteDecodesAsIconvDecodesIt) {
  std::string undefined;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const auto expected = system_.Decode(byte);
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
    ASSERT_EQ(text::Utf8ToCp1250(utf8), system_.Encode(utf8));
  }
  for (char32_t cp : {U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
    EXPECT_EQ(text::Utf8ToCp1250(Utf8(cp)), std::nullopt);
  }
}

TEST_F(Cp1250AgainstIconv, CzechTextRoundTrips) {
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy. Chyba načítání VRX";
  const auto bytes = text::Utf8ToCp1250(czech);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes, system_.Encode(czech));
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

}  // namespace
