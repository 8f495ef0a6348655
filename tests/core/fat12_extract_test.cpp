// Copying files out of a FAT12 disk: safe names, folders kept, nothing outside the chosen
// folder, nothing replaced unless asked, and no link followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diskimage/fat12_extract.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/file_systems.h"
#include "tests/support/same_bytes.h"
#include "tests/support/system_files.h"
#include "tests/support/table_rows.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
namespace fat12 = diskimage::fat12;
using fat12::ExtractStatus;
using namespace testing_support;
using Folder = Fat12Image::Folder;

struct SafeNameCase {
  const char* name;
  std::string given;
  std::string safe;
};
using testing_support::PrintTo;

const SafeNameCase kSafeNames[] = {
    {"Ordinary", "Hry řeší.txt", "Hry řeší.txt"},
    {"DotDot", "..", "__"},
    {"Dot", ".", "_"},
    {"Empty", "", "_"},
    {"Slash", "../../etc/passwd", ".._.._etc_passwd"},
    {"Backslash", "..\\..\\win.ini", ".._.._win.ini"},
    {"WindowsForbidden", "a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
    {"ControlCharacters",
     "\x01"
     "bell\x7f"
     "\x1b[2J",
     "_bell__[2J"},
    {"C1Control",
     "a\xC2\x85"
     "b",
     "a_b"},
    {"TrailingDotsAndBlanks", "name. .", "name___"},
    {"Device", "CON", "_CON"},
    {"DeviceWithExtension", "con.txt", "_con.txt"},
    {"DeviceWithBlanks", "nul .txt", "_nul .txt"},
    {"NumberedDevice", "COM1.BAT", "_COM1.BAT"},
    {"PrinterNine", "lpt9", "_lpt9"},
    {"NoDeviceZero", "COM0", "COM0"},
    {"NoDeviceLonger", "CONSOLE.TXT", "CONSOLE.TXT"},
};

class SafeName : public ::testing::TestWithParam<SafeNameCase> {};

TEST_P(SafeName, IsOneFileNameOnEverySystem) {
  const SafeNameCase& row = GetParam();
  EXPECT_EQ(fat12::SafeFileName(row.given), row.safe);
}

INSTANTIATE_TEST_SUITE_P(Names, SafeName, ::testing::ValuesIn(kSafeNames), RowName());

TEST(SafeName, LongNamesAreCutAtACharacter) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "ř";  // 400 bytes
  const std::string safe = fat12::SafeFileName(name);
  EXPECT_EQ(safe.size(), 254u);
  EXPECT_EQ(safe, name.substr(0, 254));
}

// A disk: README.TXT, GAMES/ (LIST.TXT, ACTION/ with DOOM.EXE).
struct Disk {
  Disk() {
    disk.AddFile(root, "README  TXT", u"", readme);
    Folder games = disk.AddFolder(root, "HRYRES~1", u"Hry řeší");
    disk.AddFile(games, "LIST    TXT", u"", list);
    Folder action = disk.AddFolder(games, "ACTION");
    doomClusters = disk.AddFile(action, "DOOM    EXE", u"", doom);
  }
  fat12::DiskTree Tree() const { return fat12::ReadDiskTree(disk.Data()); }
  Bytes readme = Pattern(700, 1);
  Bytes list = Pattern(3'000, 2);
  Bytes doom = Pattern(9'000, 3);
  Fat12Image disk;
  Folder root = disk.Root();
  std::vector<std::uint16_t> doomClusters;
};

std::vector<int> Everything(const fat12::DiskTree& tree) {
  return fat12::Children(tree, -1);
}

class Extract : public ::testing::Test {
 protected:
  fat12::ExtractReport Run(const Disk& from, bool replace = false) {
    const fat12::DiskTree tree = from.Tree();
    return fat12::ExtractNodes(from.disk.Data(), tree, Everything(tree), out_,
                               {.replace = replace});
  }
  void SetUp() override {
    fs::create_directory(out_);
    fs::create_directory(outside_);
  }
  // What lies under `folder`, as relative paths.
  static std::vector<std::string> Listed(const fs::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const auto relative = fs::relative(entry.path(), folder).generic_u8string();
      paths.emplace_back(relative.begin(), relative.end());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  TempDir dir_;
  fs::path out_ = dir_ / "out";
  fs::path outside_ = dir_ / "outside";
  Disk disk_;
};

TEST_F(Extract, EveryFileWithItsFolders) {
  const fat12::ExtractReport report = Run(disk_);
  EXPECT_TRUE(report.Complete());
  EXPECT_EQ(Listed(out_),
            (std::vector<std::string>{"Hry řeší", "Hry řeší/ACTION", "Hry řeší/ACTION/DOOM.EXE",
                                      "Hry řeší/LIST.TXT", "README.TXT"}));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / "README.TXT"), disk_.readme));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / u8"Hry řeší" / "LIST.TXT"), disk_.list));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / u8"Hry řeší" / "ACTION" / "DOOM.EXE"), disk_.doom));
}

TEST_F(Extract, AChosenFolderBringsItsTree) {
  const fat12::DiskTree tree = disk_.Tree();
  const int action = *fat12::FindNode(tree, "/Hry řeší/ACTION");
  const std::vector<int> chosen = {action};
  EXPECT_TRUE(fat12::ExtractNodes(disk_.disk.Data(), tree, chosen, out_, {}).Complete());
  EXPECT_EQ(Listed(out_), (std::vector<std::string>{"ACTION", "ACTION/DOOM.EXE"}));
}

TEST_F(Extract, NothingIsWrittenWhenAFileIsThere) {
  fs::create_directory(out_ / u8"Hry řeší");
  WriteBytes(out_ / u8"Hry řeší" / "LIST.TXT", Bytes{'o', 'l', 'd'});
  const fat12::ExtractReport report = Run(disk_);
  EXPECT_FALSE(report.Complete());
  int exists = 0;
  for (const fat12::ExtractItem& item : report.items) {
    if (item.status == ExtractStatus::kExists) {
      ++exists;
      EXPECT_EQ(item.target, out_ / u8"Hry řeší" / "LIST.TXT");
    } else {
      EXPECT_EQ(item.status, ExtractStatus::kNotStarted);
    }
  }
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(ReadBytes(out_ / u8"Hry řeší" / "LIST.TXT"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Listed(out_), (std::vector<std::string>{"Hry řeší", "Hry řeší/LIST.TXT"}));
}

TEST_F(Extract, ReplacingWritesOverFilesAndLinksButNeverThroughALink) {
  WriteBytes(out_ / "README.TXT", Bytes{'o', 'l', 'd'});
  WriteBytes(outside_ / "victim", Bytes{'k', 'e', 'e', 'p'});
  fs::create_directory(out_ / u8"Hry řeší");
  if (!MakeSymlink(outside_ / "victim", out_ / u8"Hry řeší" / "LIST.TXT")) {
    GTEST_SKIP() << kNoSymlinks;
  }
  EXPECT_TRUE(Run(disk_, true).Complete());
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / "README.TXT"), disk_.readme));
  EXPECT_FALSE(fs::is_symlink(out_ / u8"Hry řeší" / "LIST.TXT"));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / u8"Hry řeší" / "LIST.TXT"), disk_.list));
  EXPECT_EQ(ReadBytes(outside_ / "victim"), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fs::exists(out_ / "README.TXT.vrx-new"));
}

TEST_F(Extract, AFolderLinkIsNotFollowedOutside) {
  if (!MakeSymlink(outside_, out_ / u8"Hry řeší")) GTEST_SKIP() << kNoSymlinks;
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    const fat12::ExtractReport report = Run(disk_, replace);
    EXPECT_FALSE(report.Complete());
    EXPECT_TRUE(fs::is_empty(outside_));
  }
  EXPECT_TRUE(fs::is_symlink(out_ / u8"Hry řeší"));
}

TEST_F(Extract, HostileNamesStayInsideTheFolder) {
  Disk hostile;
  Folder& root = hostile.root;
  hostile.disk.AddFile(root, "DOTDOT  TXT", u"..", Bytes{'1'});
  hostile.disk.AddFile(root, "SLASH   TXT", u"../../outside/evil", Bytes{'2'});
  hostile.disk.AddFile(root, "CON     TXT", u"", Bytes{'3'});
  hostile.disk.AddFile(root, "BELL    TXT",
                       u"\x07"
                       "bell",
                       Bytes{'4'});
  hostile.disk.AddFile(root, "README~1TXT", u"readme.txt", Bytes{'5'});  // README.TXT but for case
  // "readme.txt" is another name of README.TXT only where the folder ignores case.
  const std::string readme = IgnoresCase(out_) ? "readme (2).txt" : "readme.txt";
  EXPECT_TRUE(Run(hostile).Complete());
  EXPECT_TRUE(fs::is_empty(outside_));
  EXPECT_EQ(Listed(out_),
            (std::vector<std::string>{".._.._outside_evil", "Hry řeší", "Hry řeší/ACTION",
                                      "Hry řeší/ACTION/DOOM.EXE", "Hry řeší/LIST.TXT", "README.TXT",
                                      "_CON.TXT", "__", "_bell", readme}))
      << "sorted as bytes";
  EXPECT_EQ(ReadBytes(out_ / "__"), (Bytes{'1'}));
  EXPECT_EQ(ReadBytes(out_ / readme), (Bytes{'5'}));
}

TEST_F(Extract, ADamagedFileIsLeftOutAndTheRestWritten) {
  Disk damaged;
  damaged.disk.SetFat(damaged.doomClusters.front(), 0);  // DOOM.EXE's chain runs into nothing
  const fat12::ExtractReport report = Run(damaged);
  EXPECT_FALSE(report.Complete());
  EXPECT_EQ(report.items.back().status, ExtractStatus::kDamaged);
  EXPECT_EQ(report.items.back().damage, fat12::Problem::kChainFree);
  EXPECT_FALSE(fs::exists(out_ / u8"Hry řeší" / "ACTION" / "DOOM.EXE"));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / u8"Hry řeší" / "LIST.TXT"), damaged.list));
}

TEST_F(Extract, AFolderThatCannotBeWrittenIsReported) {
  if (const std::string why = NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  fs::permissions(out_, fs::perms(0555));
  fs::permissions(dir_.Path(), fs::perms(0755));
  const fat12::DiskTree tree = disk_.Tree();
  const auto result = RunUnprivileged([&] {
    const fat12::ExtractReport report =
        fat12::ExtractNodes(disk_.disk.Data(), tree, Everything(tree), out_, {});
    int cannot = 0;
    for (const auto& item : report.items) cannot += item.status == ExtractStatus::kCannotCreate;
    return cannot;
  });
  ASSERT_TRUE(result) << "could not run as an unprivileged user";
  EXPECT_EQ(*result, 5) << "every file and folder";
  EXPECT_TRUE(fs::is_empty(out_));
}

TEST(WriteFileAs, NeverOverAFolderAndNotOverAFileUnlessAsked) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  WriteBytes(dir / "file", Bytes{'o'});
  const Bytes bytes = {'n', 'e', 'w'};
  EXPECT_EQ(fat12::WriteFileAs(dir / "folder", bytes, {.replace = true}),
            ExtractStatus::kCannotCreate);
  EXPECT_EQ(fat12::WriteFileAs(dir / "file", bytes, {}), ExtractStatus::kExists);
  EXPECT_EQ(ReadBytes(dir / "file"), (Bytes{'o'}));
  EXPECT_EQ(fat12::WriteFileAs(dir / "file", bytes, {.replace = true}), ExtractStatus::kWritten);
  EXPECT_EQ(ReadBytes(dir / "file"), bytes);
  EXPECT_EQ(fat12::WriteFileAs(dir / "none" / "file", bytes, {.replace = true}),
            ExtractStatus::kCannotCreate);
}

TEST(WriteFileAs, ALinkToADeviceIsReplacedNotWrittenThrough) {
  TempDir dir;
  const std::optional<fs::path> full = FullDevice();
  if (!full) GTEST_SKIP() << "no device here that is always full";
  if (!MakeSymlink(*full, dir / "full")) GTEST_SKIP() << kNoSymlinks;
  EXPECT_EQ(fat12::WriteFileAs(dir / "full", Bytes(10, 'x'), {}), ExtractStatus::kExists);
  EXPECT_EQ(fat12::WriteFileAs(dir / "full", Bytes(10, 'x'), {.replace = true}),
            ExtractStatus::kWritten);
  EXPECT_FALSE(fs::is_symlink(dir / "full"));
  EXPECT_EQ(ReadBytes(dir / "full"), Bytes(10, 'x'));
}

TEST_F(Extract, AFullFileSystemLeavesNoPartialFile) {
  // 8 KiB hold README.TXT and LIST.TXT but not the 9,000 bytes of DOOM.EXE.
  const Tmpfs small(out_, "8k");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << small.Why();
  const fat12::ExtractReport report = Run(disk_);
  EXPECT_EQ(report.items.back().status, ExtractStatus::kCannotWrite);
  EXPECT_FALSE(fs::exists(out_ / u8"Hry řeší" / "ACTION" / "DOOM.EXE"));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / "README.TXT"), disk_.readme));
}

}  // namespace
