// Windows-1250 names at the file system: UTF-16 and native paths, and a file opened by one.
#include "platform/text/native_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "diskimage/image_reader.h"
#include "platform/text/cp1250.h"
#include "tests/support/disk_builders.h"
#include "tests/support/table_rows.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RowName;

// The Windows-1250 bytes are written out as the code page has them; the UTF-16 is the
// compiler's own reading of the characters.
struct NativeNameCase {
  const char* name;
  std::string cp1250;
  std::u16string utf16;
};
using testing_support::PrintTo;

const NativeNameCase kNames[] = {
    {"Plain", "hry.vrx", u"hry.vrx"},
    {"Czech", "Disketa \xE8\xF8\x9E P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2.d80",
     u"Disketa čřž Příliš žluťoučký kůň.d80"},
    {"PunctuationOfTheHighHalf", "\x80\x84\x93\xB3", u"€„“ł"},
    {"Empty", "", u""},
};

class Cp1250Names : public ::testing::TestWithParam<NativeNameCase> {};

TEST_P(Cp1250Names, ConvertBothWays) {
  EXPECT_EQ(text::Cp1250ToUtf16(GetParam().cp1250), GetParam().utf16);
  EXPECT_EQ(text::Utf16ToCp1250(GetParam().utf16), GetParam().cp1250);
}

INSTANTIATE_TEST_SUITE_P(Names, Cp1250Names, ::testing::ValuesIn(kNames), RowName());

TEST(Cp1250Names, EveryDefinedByteIsOneCharacterAndBack) {
  std::set<char16_t> seen;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::optional<std::u16string> utf16 = text::Cp1250ToUtf16(byte);
    if (!text::Cp1250CodePoint(static_cast<std::uint8_t>(b))) {
      EXPECT_EQ(utf16, std::nullopt);
      continue;
    }
    ASSERT_TRUE(utf16.has_value());
    ASSERT_EQ(utf16->size(), 1u);
    EXPECT_TRUE(seen.insert((*utf16)[0]).second) << "two bytes, one character";
    EXPECT_EQ(text::Utf16ToCp1250(*utf16), byte);
  }
  EXPECT_EQ(seen.size(), 251u);  // all but the five undefined bytes
}

// A name must never turn into another name: what the code page lacks is refused, not replaced.
TEST(Cp1250Names, UndefinedBytesAreRefused) {
  for (const char* name : {"a\x81.d80", "\x83", "x\x88y", "\x90.img", "hra\x98"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(text::Cp1250ToUtf16(name), std::nullopt);
    EXPECT_EQ(text::NativePathFromCp1250(name), std::nullopt);
  }
}

TEST(Cp1250Names, CharactersWithoutAByteAreRefused) {
  const struct {
    const char* name;
    std::u16string utf16;
  } cases[] = {
      {"SpanishEnye", u"ma\u00F1ana.d80"},
      {"Cyrillic", u"\u0436.img"},
      {"EmojiAsASurrogatePair", u"hra\U0001F600.d80"},
      {"LoneHighSurrogate", std::u16string(u"a") + char16_t{0xD800}},
      {"LoneLowSurrogate", std::u16string(1, char16_t{0xDC00}) + u"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::Utf16ToCp1250(c.utf16), std::nullopt);
  }
  EXPECT_EQ(text::Cp1250FromNativePath(fs::path(u8"ma\u00F1ana.d80")), std::nullopt);
}

// A Czech name reaches the file system as the same characters (UTF-16 on Windows, UTF-8 on
// Linux), and the core opens the file by it.
TEST(Cp1250Names, FileWithACzechNameIsFoundByIt) {
  const testing_support::TempDir dir;
  const std::string name = "Disketa \xE8\xF8\x9E.d80";
  const std::optional<fs::path> native = text::NativePathFromCp1250(name);
  ASSERT_TRUE(native.has_value());
  const testing_support::Bytes image = testing_support::MakeSdosImage("CZ", 80, 9, true);
  testing_support::WriteBytes(dir.Path() / *native, image);

  std::vector<fs::path> listed;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    listed.push_back(entry.path().filename());
  }
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], fs::path(u8"Disketa čřž.d80"));
  EXPECT_EQ(text::Cp1250FromNativePath(listed[0]), name);

  testing_support::Bytes buffer = testing_support::MakeWorkingBuffer(3);
  EXPECT_EQ(diskimage::LoadImage(dir.Path() / *native, testing_support::AsBuffer(buffer)).status,
            diskimage::LoadStatus::kLoaded);
  EXPECT_EQ(testing_support::Slice(buffer, vrx::kHeaderSize, image.size()), image);
}

}  // namespace
