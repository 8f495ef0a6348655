// Holding a disk that the FAT12 writer changed against fsck.fat, mdir, mattrib and mcopy.
#include "tests/core/fat12_tools_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "diskimage/fat12_disk.h"
#include "platform/text/cp852.h"
#include "platform/text/utf8.h"
#include "tests/support/fat_tools.h"
#include "tests/support/same_bytes.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;

// Writes a disk area to an image file and compares what fsck.fat and the mtools commands report
// with a tree of expected files and folders. ExpectToolsRead takes the checks in order:
// consistency first, then the mdir listing in both directions, then attributes, then the bytes
// copied out. Its image and output folder lie in the caller's work folder and are written anew
// when it is called again. ExpectValidShortNames goes through the project's own reader instead and
// judges the 8.3 names node by node.
std::string Date(const fat12::DosTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

// The characters a short name may hold beside letters, digits and those beyond ASCII.
bool ShortNameCharacter(char32_t cp) {
  static constexpr std::u32string_view kSigns = U"$%'-_@~`!(){}^#&";
  if (cp >= 0x80) return text::Cp852Byte(cp).has_value();
  return (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
         kSigns.find(cp) != std::u32string_view::npos;
}

// Counts characters, not bytes: "ÁBC" is four bytes of UTF-8 but three of the eight places. An
// empty part or malformed UTF-8 fails.
bool ValidPart(std::string_view utf8, std::size_t most) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++count) {
    const auto cp = text::NextUtf8(utf8, pos);
    if (!cp || !ShortNameCharacter(*cp)) return false;
  }
  return count >= 1 && count <= most;
}

}  // namespace

void ExpectToolsRead(std::span<const std::uint8_t> area, const MeantTree& meant,
                     const fs::path& work) {
  const fs::path image = work / "written.img";
  WriteBytes(image, Bytes(area.begin(), area.end()));
  EXPECT_EQ(FsckFindings(image), "") << "fsck.fat -n finds something to mend";

  const MdirListing mdir = Mdir(image);
  // The values point into mdir.entries, so mdir must stay alive and unchanged while this map is
  // used.
  std::map<std::string, const MdirEntry*> listed;
  for (const MdirEntry& entry : mdir.entries) {
    EXPECT_TRUE(listed.emplace(entry.path, &entry).second) << "mdir lists twice: " << entry.path;
  }
  for (const auto& [path, file] : meant) {
    SCOPED_TRACE(path);
    const auto at = listed.find(path);
    if (at == listed.end()) {
      ADD_FAILURE() << "mdir does not list it";
      continue;
    }
    EXPECT_EQ(at->second->folder, file.folder);
    EXPECT_EQ(at->second->size, file.folder ? 0 : file.bytes.size());
    // Minutes are the finest unit compared; the seconds in file.modified play no part.
    EXPECT_EQ(at->second->date, Date(file.modified));
    EXPECT_EQ(at->second->hour, file.modified.hour);
    EXPECT_EQ(at->second->minute, file.modified.minute);
  }
  // The loop above finds what is missing; this one finds what is there without being meant.
  for (const auto& [path, entry] : listed) {
    EXPECT_TRUE(meant.contains(path)) << "mdir lists what was never put there: " << path;
  }

  const auto attributes = Mattrib(image);
  for (const auto& [path, file] : meant) {
    const auto bits = AttributesListed(attributes, path);
    if (!bits) {
      ADD_FAILURE() << "mattrib does not list " << path;
    } else {
      EXPECT_EQ(int{*bits}, int{file.attributes}) << path;
    }
  }

  // mcopy fails where there is nothing to copy; mdir has shown that there is nothing.
  if (meant.empty()) return;
  const fs::path out = work / "mcopy";
  // A file left from an earlier call with the same work folder could otherwise pass for one copied
  // now.
  fs::remove_all(out);
  fs::create_directory(out);
  ASSERT_TRUE(CopyOutWithMtools(image, out));
  for (const auto& [path, file] : meant) {
    if (file.folder) continue;
    SCOPED_TRACE(path);
    const fs::path copied = CopiedByMtools(out, path);
    if (copied.empty()) {
      ADD_FAILURE() << "mcopy copied no such file";
      continue;
    }
    EXPECT_TRUE(SameBytes(ReadBytes(copied), file.bytes));
  }
}

void ExpectValidShortNames(std::span<const std::uint8_t> area) {
  const fat12::DiskTree tree = fat12::ReadDiskTree(area);
  std::map<int, std::set<std::string>> names;
  for (const fat12::Node& node : tree.nodes) {
    const std::string& name = node.entry.shortName;
    SCOPED_TRACE(node.path + " as " + name);
    // Split at the first dot: a second dot lands in the extension and fails there, and a trailing
    // dot leaves an empty extension, which fails too.
    const std::size_t dot = name.find('.');
    EXPECT_TRUE(ValidPart(name.substr(0, dot), 8));
    if (dot != std::string::npos) {
      EXPECT_TRUE(ValidPart(name.substr(dot + 1), 3));
    }
    // Keyed by parent, so the same short name may stand in two different folders.
    EXPECT_TRUE(names[node.parent].insert(name).second) << "a second entry of that short name";
  }
}

}  // namespace testing_support
