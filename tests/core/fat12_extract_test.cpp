// Copying files out of a FAT12 disk: safe names, folders kept, nothing outside the chosen
// folder, nothing replaced unless asked, and no link followed.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/support/windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "container/own_files.h"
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

// Characters are replaced one for one: "name. ." ends in dot, blank, dot and gets three
// underscores, while the bytes C2 85 are a single C1 control and become one. A device name gets an
// underscore in front, whatever its case or extension; COM0 and CONSOLE are near misses that must
// pass unchanged. Literals with controls are split because a hex escape would swallow the b of
// "bell" as another digit.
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

// Names past the system's limit (255 bytes on Linux, 255 UTF-16 units on Windows) are cut at a
// character, before their extension.
TEST(SafeName, LongNamesAreCutAtACharacterKeepingTheExtension) {
  std::string r200;
  for (int i = 0; i < 200; ++i) r200 += "ř";  // 400 bytes, 200 units
  std::string a300(300, 'a');
#ifdef _WIN32
  EXPECT_EQ(fat12::SafeFileName(r200), r200);
  EXPECT_EQ(fat12::SafeFileName(r200 + ".txt"), r200 + ".txt");
  EXPECT_EQ(fat12::SafeFileName(r200 + "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀.txt"),
            r200 + "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀.txt")
      << "a character of two units is not split";
#else
  const auto r = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "ř";
    return text;
  };
  EXPECT_EQ(fat12::SafeFileName(r200), r(127));
  EXPECT_EQ(fat12::SafeFileName(r200 + ".txt"), r(125) + ".txt");
#endif
  EXPECT_EQ(fat12::SafeFileName(a300 + ".txt"), std::string(251, 'a') + ".txt");
  EXPECT_EQ(fat12::SafeFileName("con." + a300), "_con." + std::string(250, 'a'))
      << "an extension longer than the name can hold is cut as the name's end";
  EXPECT_EQ(fat12::SafeFileName(std::string(250, 'a') + "       b"),
            std::string(250, 'a') + "_____")
      << "a cut that ends in blanks ends safely";
}

// A disk: README.TXT, GAMES/ (LIST.TXT, ACTION/ with DOOM.EXE).
struct Disk {
  explicit Disk(bool filled = true) {
    if (!filled) return;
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

// The parent index -1 stands for the root folder. Its direct entries are enough as a choice, since
// a chosen folder brings its whole tree.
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
  // outside_ is a sibling of out_, so a name that climbed with ../outside would land in it. It has
  // to exist, because fs::is_empty throws on a missing path.
  void SetUp() override {
    fs::create_directory(out_);
    fs::create_directory(outside_);
  }
  // What lies under `folder`, as relative paths.
  static std::vector<std::string> Listed(const fs::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // In C++20 generic_u8string holds char8_t, so the characters are copied into a std::string
      // to compare with plain UTF-8 literals.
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

// A conflict holds back the whole run. README.TXT comes before LIST.TXT in the tree and is still
// not written, so conflicts must be found before the first write. The folder that is already there
// does not count as one.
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
  // The link itself gives way to a regular file. Writing through it would have left the link in
  // place and changed victim.
  EXPECT_FALSE(fs::is_symlink(out_ / u8"Hry řeší" / "LIST.TXT"));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / u8"Hry řeší" / "LIST.TXT"), disk_.list));
  EXPECT_EQ(ReadBytes(outside_ / "victim"), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fs::exists(out_ / "README.TXT.vrx-new"));
}

TEST_F(Extract, AFolderLinkIsNotFollowedOutside) {
  if (!MakeSymlink(outside_, out_ / u8"Hry řeší")) GTEST_SKIP() << kNoSymlinks;
  // Both modes run against the same out_, so the link has to survive the first run for the second
  // to test anything. Leave to replace does not extend to a link standing where a folder is
  // needed.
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
  // The first cluster of DOOM.EXE can still be read, yet the file is left out rather than written
  // short. Unlike a name conflict, damage does not hold back the other files.
  EXPECT_EQ(report.items.back().status, ExtractStatus::kDamaged);
  EXPECT_EQ(report.items.back().damage, fat12::Problem::kChainFree);
  EXPECT_FALSE(fs::exists(out_ / u8"Hry řeší" / "ACTION" / "DOOM.EXE"));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / u8"Hry řeší" / "LIST.TXT"), damaged.list));
}

// Asked for, a damaged file is written as far as its clusters reach, and says so.
TEST_F(Extract, ADamagedFileIsWrittenAsFarAsItReadsWhenAsked) {
  Disk damaged(false);
  const Bytes bad = Pattern(5'000, 9);
  damaged.disk.AddFile(damaged.root, "BAD     DAT", u"", bad, damaged.disk.NewClusters(1));
  damaged.disk.AddFile(damaged.root, "GOOD    TXT", u"", damaged.readme);
  const fat12::DiskTree tree = damaged.Tree();
  const fat12::ExtractReport report =
      fat12::ExtractNodes(damaged.disk.Data(), tree, Everything(tree), out_, {.partial = true});
  ASSERT_EQ(report.items.size(), 2u);
  EXPECT_EQ(report.items[0].status, ExtractStatus::kPartial);
  EXPECT_EQ(report.items[0].damage, fat12::Problem::kLongerThanChain);
  EXPECT_EQ(report.items[1].status, ExtractStatus::kWritten);
  EXPECT_FALSE(report.Complete());
  // The one cluster its chain has.
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / "BAD.DAT"),
                        Bytes(bad.begin(), bad.begin() + Fat12Image::kClusterSize)));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / "GOOD.TXT"), damaged.readme));
}

struct FileTimeCase {
  const char* name;
  int year, month, day, hour, minute, second;
  bool kept;  // false: a date no calendar has, so the file is dated when it is written
};

class FileTimes : public ::testing::TestWithParam<FileTimeCase> {};

// Each file written, new or replacing one, takes the disk's date and time, read back here
// through the system's own local time.
TEST_P(FileTimes, AreTheDisksLocalTime) {
  const FileTimeCase& row = GetParam();
  TempDir dir;
  Fat12Image disk;
  Folder root = disk.Root();
  const std::uint16_t clusters = disk.NewClusters(1).front();
  const Bytes content = Pattern(10, 1);
  disk.WriteChain(std::vector<std::uint16_t>{clusters}, content);
  disk.Put(root,
           {ShortEntry("DATED   TXT", kArchive, clusters, 10, DosDate(row.year, row.month, row.day),
                       DosTime(row.hour, row.minute, row.second))});
  const fat12::DiskTree tree = fat12::ReadDiskTree(disk.Data());
  ASSERT_EQ(tree.nodes.size(), 1u);
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing" : "new");
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
    const fat12::ExtractReport report =
        fat12::ExtractNodes(disk.Data(), tree, Everything(tree), dir.Path(), {.replace = replace});
    ASSERT_TRUE(report.Complete());
    const auto after = std::chrono::system_clock::now() + std::chrono::seconds(2);
    const auto written =
        std::chrono::file_clock::to_sys(fs::last_write_time(dir.Path() / "DATED.TXT"));
    if (!row.kept) {
      EXPECT_GE(written, before);
      EXPECT_LE(written, after);
      continue;
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::seconds>(written));
    const std::tm local = *std::localtime(&seconds);
    EXPECT_EQ(local.tm_year + 1900, row.year);
    EXPECT_EQ(local.tm_mon + 1, row.month);
    EXPECT_EQ(local.tm_mday, row.day);
    EXPECT_EQ(local.tm_hour, row.hour);
    EXPECT_EQ(local.tm_min, row.minute);
    EXPECT_EQ(local.tm_sec, row.second);
  }
}

const FileTimeCase kFileTimeRows[] = {
    {"Winter", 1994, 1, 12, 13, 45, 10, true},
    {"Summer", 1997, 7, 4, 8, 0, 58, true},
    {"FirstDosDay", 1980, 1, 1, 0, 0, 0, true},
    {"LeapDay", 2000, 2, 29, 23, 59, 58, true},
    {"FebruaryThe29thOfACommonYear", 2001, 2, 29, 12, 0, 0, false},
    {"MonthZero", 1999, 0, 10, 12, 0, 0, false},
    {"DayZero", 1999, 5, 0, 12, 0, 0, false},
    {"Hour24", 1999, 5, 10, 24, 0, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Dates, FileTimes, ::testing::ValuesIn(kFileTimeRows), RowName());

TEST_F(Extract, AFolderThatCannotBeWrittenIsReported) {
  if (const std::string why = NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  // Mode 0555 lets the other user list out_ but not create in it, and 0755 on the parent lets that
  // user reach it. An unprivileged user is needed because root is not bound by permission bits.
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
  // Two folders and three files: what lies in a folder that could not be created is reported with
  // the same status.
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

// ----- The folder's own rules: which names it takes for one, and how long a name may be -----

// A disk's name as the long name of an entry (UTF-8 to UTF-16, as the builder wants it).
std::u16string Utf16(std::string_view utf8) {
  const std::u16string units = fat12::PathFromUtf8(utf8).u16string();
  return units;
}

// A short name of 8.3 for the `i`-th of many entries: `prefix`, the number, "TXT".
std::string Numbered11(const std::string& prefix, std::size_t i) {
  std::string digits = std::to_string(i);
  return prefix + std::string(8 - prefix.size() - digits.size(), '0') + digits + "TXT";
}

std::string Utf8Name(const fs::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

// Files in `folder` (not below), by name, with their bytes.
std::map<std::string, Bytes> FilesIn(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[Utf8Name(entry.path())] = ReadBytes(entry.path());
  }
  return files;
}

#ifdef _WIN32
// The short name the folder gives a file of the long name `name`, where it gives one: made in
// `scratch` and asked for (Wine makes it from a hash of the name, Windows from its start).
std::optional<std::string> ShortNameFor(const fs::path& scratch, const std::string& name) {
  const fs::path file = scratch / fat12::PathFromUtf8(name);
  WriteBytes(file, {});
  wchar_t alias[MAX_PATH];
  const DWORD n = GetShortPathNameW(file.c_str(), alias, MAX_PATH);
  fs::remove(file);
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  const std::string shortName = Utf8Name(fs::path(std::wstring(alias, n)));
  if (shortName == name) return std::nullopt;
  return shortName;
}
#endif

// Pairs of names that differ in case only in scripts a case-folding folder folds (Greek,
// Cyrillic, fullwidth Latin, Latin Extended-B digraphs), in letters the search folds alike
// ("Hry řeší", "Hry resi"), and a long name beside its short alias where the folder makes one.
class FolderRules : public Extract {
 protected:
  void SetUp() override {
    Extract::SetUp();
    names_ = {
        "Ωmega.txt", "ωmega.txt", "Дом.txt",   "дом.txt",  "Ａ.txt",   "ａ.txt",           "Ǆ.txt",
        "ǆ.txt",     "README.MD", "Readme.md", "Hry řeší", "Hry resi", "Longname file.txt"};
    std::string alias = "LONGNA~1.TXT";  // Windows' own alias of the long name
#ifdef _WIN32
    fs::create_directory(dir_ / "scratch");
    alias = ShortNameFor(dir_ / "scratch", "Longname file.txt").value_or(alias);
#endif
    names_.push_back(alias);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      pairs_.disk.AddFile(pairs_.root, Numbered11("F", i), Utf16(names_[i]), Bytes(Content(i)));
    }
  }
  static Bytes Content(std::size_t i) {
    return Pattern(100 + i, static_cast<std::uint32_t>(40 + i));
  }
  // What the disk holds, by the bytes of each file (each file's are its own).
  std::map<Bytes, std::string> ByBytes() const {
    std::map<Bytes, std::string> files;
    for (std::size_t i = 0; i < names_.size(); ++i) files[Content(i)] = names_[i];
    return files;
  }
  std::vector<std::string> names_;
  Disk pairs_{false};
};

// Every file lands once with its own bytes, under the disk's name or, where the folder took that
// name for another file of the disk, a numbered one that the report names.
TEST_F(FolderRules, NoFileIsLostWhereTheFolderTakesTwoNamesForOne) {
  const fat12::DiskTree tree = pairs_.Tree();
  const fat12::ExtractReport report = Run(pairs_);
  EXPECT_TRUE(report.Complete());
  const std::map<std::string, Bytes> landed = FilesIn(out_);
  const std::map<Bytes, std::string> expected = ByBytes();
  EXPECT_EQ(landed.size(), expected.size()) << "one file for each of the disk's";
  for (const fat12::ExtractItem& item : report.items) {
    const fat12::Node& node = tree.nodes[static_cast<std::size_t>(item.node)];
    SCOPED_TRACE(node.entry.name);
    const std::string name = Utf8Name(item.target);
    ASSERT_TRUE(landed.contains(name)) << name;
    EXPECT_EQ(expected.at(landed.at(name)), node.entry.name) << "its own bytes";
    EXPECT_EQ(item.renamed, name != node.entry.name);
  }
  if (IgnoresCase(out_)) {
    EXPECT_TRUE(landed.contains("Readme (2).md"));
    EXPECT_TRUE(landed.contains("ωmega (2).txt"));
  } else {
    EXPECT_EQ(landed.size(), expected.size());
    for (const fat12::ExtractItem& item : report.items) EXPECT_FALSE(item.renamed);
  }

  // A second time every name is taken by a file that was there before: nothing is written.
  const fat12::ExtractReport again = Run(pairs_);
  for (const fat12::ExtractItem& item : again.items) {
    EXPECT_TRUE(item.status == ExtractStatus::kExists || item.status == ExtractStatus::kNotStarted);
  }
  EXPECT_EQ(FilesIn(out_), landed);
}

// With replacing, a file that was there before is replaced, but never one this extraction wrote:
// "ωmega.txt" of the user's takes "Ωmega.txt" where the folder folds Greek, and the disk's own
// "ωmega.txt" then gets a number.
TEST_F(FolderRules, ReplacingTakesOnlyWhatWasThereBefore) {
  WriteBytes(out_ / u8"ωmega.txt", Bytes{'o', 'l', 'd'});
  const fat12::ExtractReport report = Run(pairs_, true);
  EXPECT_TRUE(report.Complete());
  const std::map<std::string, Bytes> landed = FilesIn(out_);
  EXPECT_EQ(landed.size(), ByBytes().size()) << "the user's file is replaced, no other";
  for (const auto& [name, bytes] : landed) {
    EXPECT_TRUE(ByBytes().contains(bytes)) << name << " holds what no file of the disk holds";
  }
  EXPECT_TRUE(SameBytes(ReadBytes(report.items[0].target), Content(0))) << "Ωmega.txt";
  EXPECT_TRUE(SameBytes(ReadBytes(report.items[1].target), Content(1))) << "ωmega.txt";
}

// A name too long for the system is cut before its extension; where the folder's file system
// counts bytes though the system counts UTF-16 units (Wine's drives on Linux), it is cut to the
// bytes it takes. Names alike up to the cut are numbered within the limit, never past it.
TEST_F(Extract, NamesPastTheLimitAreCutAndNumberedWithinIt) {
  const auto r = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "ř";
    return text;
  };
  const std::string a251 = std::string(251, 'a') + ".txt";  // 255 units on every system
  Disk disk(false);
  Folder folder = disk.disk.AddFolder(disk.root, "LONG", u"", 4);  // 117 entries
  disk.disk.AddFile(folder, "LONG1   TXT", Utf16(r(200) + ".txt"), Bytes{'1'});
  disk.disk.AddFile(folder, "LONG2   TXT", Utf16(r(200) + "a"), Bytes{'2'});
  disk.disk.AddFile(folder, "LONG3   TXT", Utf16(r(200) + "b"), Bytes{'3'});
  disk.disk.AddFile(folder, "SAME1   TXT", Utf16(a251), Bytes{'4'});
  disk.disk.AddFile(folder, "SAME2   TXT", Utf16(a251), Bytes{'5'});
  disk.disk.AddFile(folder, "SAME3   TXT", Utf16(a251), Bytes{'6'});
  EXPECT_TRUE(Run(disk).Complete());
  const std::map<std::string, Bytes> landed = FilesIn(out_ / "LONG");
  const std::string aa = std::string(247, 'a');
  EXPECT_EQ(landed.at(a251), Bytes{'4'});
  EXPECT_EQ(landed.at(aa + " (2).txt"), Bytes{'5'});
  EXPECT_EQ(landed.at(aa + " (3).txt"), Bytes{'6'});
  if (HoldsName(dir_.Path(), r(200) + ".txt")) {  // Windows' own file systems
    EXPECT_EQ(landed.at(r(200) + ".txt"), Bytes{'1'});
    EXPECT_EQ(landed.at(r(200) + "a"), Bytes{'2'});
    EXPECT_EQ(landed.at(r(200) + "b"), Bytes{'3'});
  } else {  // 255 bytes: the two that differ past the cut meet there
    EXPECT_EQ(landed.at(r(125) + ".txt"), Bytes{'1'});
    EXPECT_EQ(landed.at(r(127)), Bytes{'2'});
    EXPECT_EQ(landed.at(r(125) + " (2)"), Bytes{'3'});
  }
}

// Many entries of one name (a damaged or hostile folder) are numbered in one pass: each tries
// its own name and then the next number of that name, never every number from 2 again.
TEST_F(Extract, ManyEntriesOfOneNameAreNumberedInTurn) {
  constexpr int kEntries = 2'000;
  Disk disk(false);
  Folder many = disk.disk.AddFolder(disk.root, "MANY", u"", kEntries * 32 / 1'024 + 1);
  std::vector<Bytes> entries;
  for (int i = 0; i < kEntries; ++i) {
    entries.push_back(ShortEntry("A       TXT", kArchive, 0, 0));
  }
  disk.disk.Put(many, entries);
  const fat12::ExtractReport report = Run(disk);
  EXPECT_TRUE(report.Complete());
  const std::map<std::string, Bytes> landed = FilesIn(out_ / "MANY");
  EXPECT_EQ(landed.size(), static_cast<std::size_t>(kEntries));
  EXPECT_TRUE(landed.contains("A.TXT"));
  for (int n = 2; n <= kEntries; ++n) {
    EXPECT_TRUE(landed.contains("A (" + std::to_string(n) + ").TXT")) << n;
  }
}

// ----- The container and its own files -----

// The container in a folder, with a disk whose files bear the container's names.
class OwnFiles : public Extract {
 protected:
  void SetUp() override {
    Extract::SetUp();
    for (const char* name :
         {"hry.vrx", "HRY.VRX", "hry.vrx.journal", "Hry.Vrx.Journal", "hry.vrx.new", "OTHER.TXT"}) {
      disk_.disk.AddFile(disk_.root, Numbered11("OWN", disk_.root.next), Utf16(name),
                         Pattern(50, 7));
    }
  }
  // The items of the root's files, by their disk names.
  static std::map<std::string, ExtractStatus> Statuses(const fat12::DiskTree& tree,
                                                       const fat12::ExtractReport& report) {
    std::map<std::string, ExtractStatus> statuses;
    for (const fat12::ExtractItem& item : report.items) {
      const fat12::Node& node = tree.nodes[static_cast<std::size_t>(item.node)];
      if (node.parent < 0 && !node.entry.IsFolder()) statuses[node.entry.name] = item.status;
    }
    return statuses;
  }
  fs::path folder_ = dir_ / "card";
  fs::path container_ = folder_ / "hry.vrx";
  Bytes containerBytes_ = Pattern(4'000, 99);
};

// Extracted into the container's own folder, with or without replacing: the container keeps
// its bytes, and no file stands at the names of its journal or its copy afterwards; a name
// that is another file where the folder minds case is written.
TEST_F(OwnFiles, AreNeverWrittenByAnExtractionIntoTheirFolder) {
  fs::create_directory(folder_);
  WriteBytes(container_, containerBytes_);
  const fat12::DiskTree tree = disk_.Tree();
  const bool folds = IgnoresCase(folder_);
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    const fat12::ExtractReport report =
        fat12::ExtractNodes(disk_.disk.Data(), tree, Everything(tree), folder_,
                            {.replace = replace, .keepOut = vrx::OwnFilesOf(container_)});
    const auto statuses = Statuses(tree, report);
    EXPECT_EQ(statuses.at("hry.vrx"), ExtractStatus::kOwnFile);
    EXPECT_EQ(statuses.at("hry.vrx.journal"), ExtractStatus::kOwnFile);
    EXPECT_EQ(statuses.at("hry.vrx.new"), ExtractStatus::kOwnFile);
    if (folds) {
      EXPECT_EQ(statuses.at("HRY.VRX"), ExtractStatus::kOwnFile);
      EXPECT_EQ(statuses.at("Hry.Vrx.Journal"), ExtractStatus::kOwnFile);
    } else if (!replace) {
      EXPECT_EQ(statuses.at("HRY.VRX"), ExtractStatus::kWritten);
    }
    EXPECT_EQ(ReadBytes(container_), containerBytes_);
    EXPECT_FALSE(fs::exists(folder_ / "hry.vrx.journal"));
    EXPECT_FALSE(fs::exists(folder_ / "hry.vrx.new"));
    EXPECT_TRUE(SameBytes(ReadBytes(folder_ / "OTHER.TXT"), Pattern(50, 7)));
  }
}

// Every spelling of the container, and of the names of its own files, as the file to write.
TEST_F(OwnFiles, AreNeverWrittenUnderAnyNameOfTheirs) {
  fs::create_directory(folder_);
  WriteBytes(container_, containerBytes_);
  std::vector<fs::path> spellings = {container_, folder_ / "." / "hry.vrx",
                                     folder_ / ".." / "card" / "hry.vrx",
                                     folder_ / "hry.vrx.journal", folder_ / "hry.vrx.new"};
  if (IgnoresCase(folder_)) {
    spellings.push_back(folder_ / "HRY.VRX");
    spellings.push_back(folder_ / "HRY.VRX.JOURNAL");
  }
#ifdef _WIN32
  spellings.push_back(fs::path(L"\\\\?\\" + fs::absolute(container_).wstring()));
  spellings.push_back(fs::path(fs::absolute(container_).wstring() + L"."));  // Windows drops it
#endif
  if (MakeSymlink(container_, dir_ / "link.vrx")) spellings.push_back(dir_ / "link.vrx");
  for (const fs::path& keptOutAs : {container_, dir_ / "link.vrx"}) {
    if (!fs::exists(keptOutAs)) continue;
    for (const fs::path& spelling : spellings) {
      SCOPED_TRACE(keptOutAs.string() + " written as " + spelling.string());
      EXPECT_EQ(fat12::WriteFileAs(spelling, Bytes{'x'},
                                   {.replace = true, .keepOut = vrx::OwnFilesOf(keptOutAs)}),
                ExtractStatus::kOwnFile);
      EXPECT_EQ(ReadBytes(container_), containerBytes_);
      EXPECT_FALSE(fs::exists(folder_ / "hry.vrx.journal"));
      EXPECT_FALSE(fs::exists(folder_ / "hry.vrx.new"));
    }
  }
}

// ----- Replacing: only what this program made is removed -----

// The file that replaces another is written under a fresh name of its own: a user's file at
// the old fixed name, or a disk's file of that name, stays; and nothing of the program's is
// left behind, not even where the system refuses to replace a read-only file.
TEST_F(Extract, ReplacingRemovesNothingButWhatItMade) {
  const Bytes old = {'o', 'l', 'd'};
  const Bytes mine = {'m', 'i', 'n', 'e'};
  WriteBytes(out_ / "README.TXT", old);
  WriteBytes(out_ / "NOTES.TXT", old);
  WriteBytes(out_ / "NOTES.TXT.vrx-new", mine);
  Disk disk(false);
  disk.disk.AddFile(disk.root, "README~1VRX", u"README.TXT.vrx-new", Pattern(10, 1));
  disk.disk.AddFile(disk.root, "README  TXT", u"", Pattern(20, 2));
  disk.disk.AddFile(disk.root, "NOTES   TXT", u"", Pattern(30, 3));
  ASSERT_TRUE(Run(disk, true).Complete());
  EXPECT_EQ(FilesIn(out_), (std::map<std::string, Bytes>{{"NOTES.TXT", Pattern(30, 3)},
                                                         {"NOTES.TXT.vrx-new", mine},
                                                         {"README.TXT", Pattern(20, 2)},
                                                         {"README.TXT.vrx-new", Pattern(10, 1)}}));

  // Windows' own rename refuses a read-only file; Linux's replaces it as any other.
  WriteBytes(out_ / "README.TXT", old);
  fs::permissions(out_ / "README.TXT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const fat12::ExtractReport report = Run(disk, true);
#ifdef _WIN32
  EXPECT_EQ(report.items[1].status, ExtractStatus::kReadOnly);
  EXPECT_EQ(ReadBytes(out_ / "README.TXT"), old);
#else
  EXPECT_EQ(report.items[1].status, ExtractStatus::kWritten);
  EXPECT_EQ(ReadBytes(out_ / "README.TXT"), Pattern(20, 2));
#endif
  EXPECT_EQ(FilesIn(out_).size(), 4u) << "nothing of the program's is left";
}

// ----- Devices -----

// A device the user names is written where it stands, with or without replacing, as an export
// writes it; it is never replaced by a file.
TEST(WriteFileAs, ANamedDeviceIsWrittenWhereItStands) {
  for (const bool replace : {false, true}) {
    EXPECT_EQ(fat12::WriteFileAs(NullDevice(), Bytes(100, 'x'), {.replace = replace}),
              ExtractStatus::kWritten);
  }
#ifndef _WIN32
  TempDir dir;
  ASSERT_TRUE(MakeNamedPipeAt(dir / "pipe"));
  {
    // A reader there already; what is written fits the pipe's buffer.
    const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(fat12::WriteFileAs(dir / "pipe", Pattern(5'000, 3), {.replace = true}),
              ExtractStatus::kWritten);
    Bytes received(6'000);
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_TRUE(SameBytes(received, Pattern(5'000, 3)));
  }
  EXPECT_EQ(fat12::WriteFileAs(dir / "pipe", Bytes{'x'}, {.replace = true}),
            ExtractStatus::kCannotCreate)
      << "a pipe nobody reads is not waited for";
  EXPECT_EQ(fs::symlink_status(dir / "pipe").type(), fs::file_type::fifo);
  // A device node of its own (root only): /dev/null's, which must stay a device.
  if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device node can be made here (not root)";
  }
  EXPECT_EQ(fat12::WriteFileAs(dir / "null", Bytes(10, 'x'), {.replace = true}),
            ExtractStatus::kWritten);
  EXPECT_EQ(fs::symlink_status(dir / "null").type(), fs::file_type::character);
#endif
}

// In the chosen folder a device (a named pipe here) at a file's name is neither written nor
// replaced, and keeps no other file from being written.
TEST_F(Extract, ADeviceInTheFolderIsLeftAlone) {
  if (!MakeNamedPipeAt(out_ / "README.TXT")) {
    GTEST_SKIP() << "named pipes are no files of a folder on Windows";
  }
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    const fat12::ExtractReport report = Run(disk_, replace);
    EXPECT_EQ(report.items.front().status, ExtractStatus::kDevice);
    for (std::size_t i = 1; i < report.items.size(); ++i) {
      EXPECT_EQ(report.items[i].status, ExtractStatus::kWritten);
    }
    EXPECT_EQ(fs::symlink_status(out_ / "README.TXT").type(), fs::file_type::fifo);
    fs::remove_all(out_ / u8"Hry řeší");
  }
}

TEST_F(Extract, AFullFileSystemLeavesNoPartialFile) {
  // 8 KiB hold README.TXT and LIST.TXT but not the 9,000 bytes of DOOM.EXE.
  const Tmpfs small(out_, "8k");
  // With 4 KiB pages README.TXT and LIST.TXT take one page each and fill the two there are, so
  // DOOM.EXE, which needs three, runs out of room.
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << small.Why();
  const fat12::ExtractReport report = Run(disk_);
  EXPECT_EQ(report.items.back().status, ExtractStatus::kCannotWrite);
  EXPECT_FALSE(fs::exists(out_ / u8"Hry řeší" / "ACTION" / "DOOM.EXE"));
  EXPECT_TRUE(SameBytes(ReadBytes(out_ / "README.TXT"), disk_.readme));
}

}  // namespace
