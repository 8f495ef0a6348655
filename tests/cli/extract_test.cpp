// `vrx get` into folders with rules of their own, on Linux and under Wine: FAT12 disks built for
// each case, the container and its own files never written, no file lost where the folder takes
// two names for one, every renamed file named, devices, and names that must not reach the
// terminal raw.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/system_files.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using testing_support::Fat12Image;
using testing_support::Pattern;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Json = nlohmann::json;

fs::path PathOf(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A word of vrx's command line for `path`: UTF-8 on every system.
std::string Word(const fs::path& path) {
  return Utf8(path);
}

// A short name of 8.3 for the `i`-th entry.
std::string Short11(std::size_t i) {
  const std::string digits = std::to_string(i);
  return "E" + std::string(7 - digits.size(), '0') + digits + "TXT";
}

// The bytes of the `i`-th file: each file's are its own.
Bytes Content(std::size_t i) {
  return Pattern(50 + i, static_cast<std::uint32_t>(1'000 + i));
}

// Position 0 of the container holds a FAT12 disk whose folder /H holds a file of each name, in
// order, with Content(i).
// (At the root instead with `atRoot`.)
class VrxExtract : public VrxTest {
 protected:
  void Build(const std::vector<std::u16string>& names, bool atRoot = false) {
    Fat12Image disk("NAMES");
    Fat12Image::Folder root = disk.Root();
    Fat12Image::Folder folder = atRoot ? root : disk.AddFolder(root, "H", u"", 12);
    for (std::size_t i = 0; i < names.size(); ++i) {
      disk.AddFile(folder, Short11(i), names[i], Content(i));
    }
    WriteBytes(container_, testing_support::MakeSlot({}, disk.Data()));
    bytes_ = Container();
    folder_ = atRoot ? "/" : "/H";
  }
  void Build(const std::vector<std::string>& names, bool atRoot = false) {
    std::vector<std::u16string> units;
    for (const std::string& name : names) units.push_back(PathOf(name).u16string());
    Build(units, atRoot);
  }

  // The names the disk holds in its folder, in order, as vrx reads them.
  std::vector<std::string> DiskNames() const {
    const Outcome files = Run({"files", "@", "0", folder_, "--json"});
    const Json listing = Json::parse(files.out);
    std::vector<std::string> names;
    for (const Json& entry : listing["entries"]) names.push_back(entry["name"]);
    return names;
  }

  // The files in `folder`, by their bytes.
  static std::map<Bytes, std::string> ByBytes(const fs::path& folder) {
    std::map<Bytes, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_TRUE(entry.is_regular_file()) << entry.path();
      if (!files.emplace(ReadBytes(entry.path()), Utf8(entry.path().filename())).second) {
        ADD_FAILURE() << "two files with the bytes of " << entry.path();
      }
    }
    return files;
  }

  // Every file of the disk landed once in `folder` with its own bytes, under its own name or
  // under one that standard error names: "'/H/name' was written as FOLDER/other.".
  void ExpectEveryFileLanded(const fs::path& folder, const Outcome& outcome) {
    const std::vector<std::string> names = DiskNames();
    const std::map<Bytes, std::string> landed = ByBytes(folder);
    EXPECT_EQ(landed.size(), names.size());
    std::size_t renamed = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const auto at = landed.find(Content(i));
      ASSERT_NE(at, landed.end()) << "lost";
      if (at->second == names[i]) continue;
      ++renamed;
      const std::string target = Word(folder / PathOf(at->second));
      if (std::ranges::all_of(target, [](char c) { return c >= 0x20 && c != 0x7F; })) {
        EXPECT_NE(outcome.err.find("' was written as " + target + ".\n"), std::string::npos)
            << outcome.err;
      }
    }
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = outcome.err.find("' was written as ", at)) != std::string::npos;
         ++at) {
      ++lines;
    }
    EXPECT_EQ(lines, renamed) << "one line for each file under another name\n" << outcome.err;
  }

  Bytes bytes_;
  std::string folder_;
};

// ----- The container and its own files -----

// No spelling of the container, nor the names of its journal and its copy, is ever written:
// the container keeps its bytes, and nothing stands at those names afterwards.
TEST_F(VrxExtract, GetNeverWritesTheContainerOrItsOwnFiles) {
  Build(std::vector<std::string>{"DISKY.VRX", "disky.vrx", "disky.vrx.journal", "disky.vrx.new",
                                 "OTHER.TXT"},
        true);
  const bool folds = testing_support::IgnoresCase(dir_.Path());
  struct Case {
    std::string file;
    fs::path output;
    int status;
  };
  std::vector<Case> cases = {
      {"/DISKY.VRX", container_, 1},
      {"/OTHER.TXT", dir_ / "." / "disky.vrx", 1},
      {"/OTHER.TXT", dir_ / "disky.vrx.journal", 1},
      {"/OTHER.TXT", dir_ / "disky.vrx.new", 1},
      // Another file where the folder minds case.
      {"/OTHER.TXT", dir_ / "DISKY.VRX", folds ? 1 : 0},
  };
#ifdef _WIN32
  cases.push_back({"/OTHER.TXT", fs::path(L"\\\\?\\" + fs::absolute(container_).wstring()), 1});
  cases.push_back({"/OTHER.TXT", fs::path(fs::absolute(container_).wstring() + L" ."), 1});
#endif
  if (testing_support::MakeSymlink(container_, dir_ / "link.vrx")) {
    cases.push_back({"/OTHER.TXT", dir_ / "link.vrx", 1});
  }
  for (const Case& row : cases) {
    SCOPED_TRACE(Word(row.output));
    const Outcome outcome = Run({"get", "@", "0", row.file, Word(row.output), "--force"});
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    if (row.status == 1) {
      EXPECT_NE(outcome.err.find(": not written, it is the container or a file of its own; "
                                 "nothing was written.\n"),
                std::string::npos)
          << outcome.err;
    }
    EXPECT_TRUE(SameBytes(Container(), bytes_));
    EXPECT_FALSE(fs::exists(dir_ / "disky.vrx.journal"));
    EXPECT_FALSE(fs::exists(copy_));
  }

  // The whole disk into the container's own folder: the others are written.
  const Outcome all = Run({"get", "@", "0", "--all", Word(dir_.Path()), "--force"});
  EXPECT_EQ(all.status, 1);
  EXPECT_NE(all.err.find(WithFolder("vrx: <dir>/disky.vrx: not written, it is the container")),
            std::string::npos)
      << all.err;
  EXPECT_TRUE(SameBytes(Container(), bytes_));
  EXPECT_FALSE(fs::exists(dir_ / "disky.vrx.journal"));
  EXPECT_FALSE(fs::exists(copy_));
  EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "OTHER.TXT"), Content(4)));
}

// ----- Names -----

// Names that try to reach outside, to pass for devices or for other names, or that the folder
// takes for one, and names past the length limit.
std::vector<std::u16string> HostileNames() {
  std::vector<std::string> utf8 = {"CON",
                                   "con",
                                   "Nul.txt",
                                   "cOm1.log",
                                   "LPT9",
                                   "CONIN$",
                                   "conout$.x",
                                   "clock$",
                                   "a.",
                                   "b ",
                                   "c. .",
                                   "...",
                                   ".",
                                   "..",
                                   "a<b",
                                   "a>b",
                                   "a:b",
                                   "a:b:$DATA",
                                   "a|b",
                                   "a?b",
                                   "a*b",
                                   "a\"b",
                                   "../../outside",
                                   "..\\..\\outside",
                                   "/etc/passwd",
                                   "C:x",
                                   "\\\\?\\C:\\z",
                                   "\\\\.\\COM1",
                                   "\x01"
                                   "bell",
                                   "tab\tx",
                                   "😀.txt",
                                   "Ωmega.txt",
                                   "ωmega.txt",
                                   "Дом",
                                   "дом",
                                   "README.MD",
                                   "Readme.md",
                                   "Hry řeší",
                                   "Hry resi",
                                   "a\u202Egnp.exe",
                                   "zero\u200Bwidth",
                                   "line\u2028sep",
                                   "ｆｕｌｌ",
                                   "ＦＵＬＬ",
                                   "Ǆ",
                                   "ǆ"};
  std::string r;
  for (int i = 0; i < 200; ++i) r += "ř";
  utf8.push_back(r + ".txt");
  utf8.push_back(r + "a");
  utf8.push_back(r + "b");
  std::vector<std::u16string> names;
  for (const std::string& name : utf8) names.push_back(PathOf(name).u16string());
  names.push_back(u"lone\xD800surrogate");
  names.push_back(u"lone\xDC00low");
  return names;
}

// The same disk extracted on Linux and on Windows: every file lands once, with its own bytes,
// nothing outside the folder, and each file under another name than the disk's is named.
TEST_F(VrxExtract, GetAllLosesNoFileAndNamesEveryRename) {
  Build(HostileNames());
  fs::create_directory(dir_ / "outside");
  const fs::path out = dir_ / "out";
  const Outcome first = Run({"get", "@", "0", "--all", Word(out)});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "outside"));
  ExpectEveryFileLanded(out / "H", first);
  EXPECT_EQ(first.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(first.err.find("\u202E"), std::string::npos);

  // Again: everything is there, so nothing is written, and that is what is said.
  const std::map<Bytes, std::string> before = ByBytes(out / "H");
  const Outcome again = Run({"get", "@", "0", "--all", Word(out)});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("vrx: nothing was written. Give --force to replace what is there.\n"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(ByBytes(out / "H"), before);

  // Again with --force: each file replaces the one it wrote the first time, no more files.
  const Outcome forced = Run({"get", "@", "0", "--all", Word(out), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ByBytes(out / "H"), before);
}

// Without --force a file that was there before keeps everything from being written, and the
// report says so truly; where the folder takes "ωmega.txt" for "Ωmega.txt" too.
TEST_F(VrxExtract, GetAllWithoutForceWritesNothingWhenAFileIsThere) {
  Build(std::vector<std::string>{"Ωmega.txt", "other.txt"});
  const fs::path out = dir_ / "out" / "H";
  fs::create_directories(out);
  WriteBytes(out / PathOf(testing_support::IgnoresCase(out) ? "ωmega.txt" : "Ωmega.txt"),
             Bytes{'o', 'l', 'd'});
  const Outcome outcome = Run({"get", "@", "0", "--all", Word(dir_ / "out")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find(": is there already.\n"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("vrx: nothing was written."), std::string::npos);
  EXPECT_FALSE(fs::exists(out / "other.txt"));
  const Outcome forced = Run({"get", "@", "0", "--all", Word(dir_ / "out"), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ByBytes(out).size(), 2u);
  EXPECT_TRUE(ByBytes(out).contains(Content(0)));
}

// A folder with a trailing blank: Windows drops it, and writes every file into the folder of the
// name without it; Linux keeps it as part of the name.
TEST_F(VrxExtract, GetAllIntoAFolderWithATrailingBlank) {
  Build(std::vector<std::string>{"one.txt", "two.txt"});
  const Outcome outcome = Run({"get", "@", "0", "--all", Word(dir_ / "sp ")});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
#ifdef _WIN32
  const fs::path made = dir_ / "sp";
#else
  const fs::path made = dir_ / "sp ";
#endif
  EXPECT_TRUE(SameBytes(ReadBytes(made / "H" / "one.txt"), Content(0)));
  EXPECT_TRUE(SameBytes(ReadBytes(made / "H" / "two.txt"), Content(1)));
}

#ifdef _WIN32
// "X:", a drive alone, is that drive's current folder, for one file as for --all.
TEST_F(VrxExtract, GetIntoADriveAloneWritesIntoItsCurrentFolder) {
  Build(std::vector<std::string>{"one.txt"});
  const fs::path here = fs::current_path();
  fs::current_path(dir_.Path());
  const std::string drive = Word(fs::absolute(dir_.Path()).root_name());
  const Outcome one = Run({"get", "@", "0", "/H/one.txt", drive});
  fs::current_path(here);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "one.txt"), Content(0)));
}
#endif

// A name longer than 260 characters in all is written whole (Windows: by its "\\?\" form).
TEST_F(VrxExtract, GetAllPastTwoHundredSixtyCharacters) {
  Build(std::vector<std::string>{std::string(200, 'n') + ".txt"});
  const fs::path deep = dir_ / std::string(100, 'd') / std::string(100, 'e');
  fs::create_directories(deep);
  const Outcome outcome = Run({"get", "@", "0", "--all", Word(deep)});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(SameBytes(ReadBytes(deep / "H" / (std::string(200, 'n') + ".txt")), Content(0)));
}

// ----- Devices -----

// A device named as OUTPUT is written where it stands, with or without --force, as an export
// writes it; a named pipe that nobody reads is not waited for; neither is ever replaced.
TEST_F(VrxExtract, GetIntoADeviceWritesItWhereItStands) {
  Build(std::vector<std::string>{"one.txt"});
  const std::string null = Word(testing_support::NullDevice());
  const Outcome outcome = Run({"get", "@", "0", "/H/one.txt", null});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
#ifdef _WIN32
  const Outcome forced = Run({"get", "@", "0", "/H/one.txt", null, "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
#else
  EXPECT_EQ(fs::status(null).type(), fs::file_type::character);
  ASSERT_TRUE(testing_support::MakeNamedPipeAt(dir_ / "pipe"));
  const Outcome unread = Run({"get", "@", "0", "/H/one.txt", InFolder("pipe"), "--force"});
  EXPECT_EQ(unread.status, 1);
  EXPECT_EQ(unread.err, WithFolder("vrx: <dir>/pipe: cannot be made; nothing was written.\n"));
  EXPECT_EQ(fs::symlink_status(dir_ / "pipe").type(), fs::file_type::fifo);
  // A device node of the test's own (root only), where /dev/null would be replaced by a file.
  if (::mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device node can be made here (not root)";
  }
  const Outcome forced = Run({"get", "@", "0", "/H/one.txt", InFolder("null"), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(fs::symlink_status(dir_ / "null").type(), fs::file_type::character);
#endif
}

// ----- What reaches the terminal -----

// Names whose characters reorder or hide text are shown with those characters escaped, in the
// listing, in JSON (where a parser reads them back) and in messages.
TEST_F(VrxExtract, InvisibleCharactersOfNamesAreEscaped) {
  const std::string rlo = "a\u202Egnp.exe";
  Build(std::vector<std::string>{rlo, "zero\u200Bwidth", "line\u2028sep"});
  const Outcome files = Run({"files", "@", "0", "/H"});
  EXPECT_EQ(files.status, 0) << files.err;
  EXPECT_NE(files.out.find("  a?gnp.exe\n"), std::string::npos) << files.out;
  EXPECT_NE(files.out.find("  zero?width\n"), std::string::npos) << files.out;
  EXPECT_NE(files.out.find("  line?sep\n"), std::string::npos) << files.out;
  for (const char* raw : {"\u202E", "\u200B", "\u2028"}) {
    EXPECT_EQ(files.out.find(raw), std::string::npos);
  }

  const Outcome json = Run({"files", "@", "0", "/H", "--json"});
  EXPECT_NE(json.out.find("a\\u202egnp.exe"), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\u202E"), std::string::npos);
  EXPECT_EQ(DiskNames().front(), rlo) << "the same name to a parser";

  const Outcome missing = Run({"get", "@", "0", "/H/no\u202Ething"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no\\u202ething"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find("\u202E"), std::string::npos);
}

}  // namespace
}  // namespace cli_test
