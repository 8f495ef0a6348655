// Looking inside disks through the real binary: `vrx files`, `vrx get` and `vrx find` on a
// container of real FAT12 floppies made with mkfs.fat and mtools, held against mdir and mcopy,
// their JSON parsed back with nlohmann, and hostile or damaged disks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/text/cp1250.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat12_builder.h"
#include "tests/support/fat_tools.h"
#include "tests/support/file_systems.h"

namespace cli_test {
namespace {

using testing_support::PrintTo;
namespace fs = std::filesystem;
using testing_support::Append;
using testing_support::Fat12Image;
using testing_support::MakeBlankSlot;
using testing_support::MakeSdosImage;
using testing_support::MakeSlot;
using testing_support::MakeSlotHeader;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Json = nlohmann::json;

// A disk whose names try to reach outside, and to drive the terminal.
Bytes HostileDisk() {
  // The second argument is the 8.3 short name padded to 11 characters, the third the long name.
  // The digit in each file only tells the files apart.
  Fat12Image disk("HOSTILE");
  Fat12Image::Folder root = disk.Root();
  disk.AddFile(root, "DOTDOT  TXT", u"..", Bytes{'1'});
  disk.AddFile(root, "ESCAPE  TXT", u"../../outside/evil", Bytes{'2'});
  // The empty long name leaves the short one, CON.TXT, to be used. CON is a device name on
  // Windows, so a file must not be created under it as it stands.
  disk.AddFile(root, "CON     TXT", u"", Bytes{'3'});
  // ESC [2J is the sequence that clears an ANSI terminal, so printing this name raw would wipe the
  // user's screen.
  disk.AddFile(root, "ESC     TXT", u"\x1b[2Jclear", Bytes{'4'});
  return disk.Data();
}

// A disk whose folder contains itself, after a file.
Bytes DamagedDisk() {
  Fat12Image disk("DAMAGED");
  Fat12Image::Folder root = disk.Root();
  Fat12Image::Folder loop = disk.AddFolder(root, "LOOP");
  disk.AddFile(loop, "HRY     TXT", u"", Bytes(10, 'h'));
  // AGAIN starts at LOOP's own first cluster, so a walk that followed it without remembering where
  // it had been would go round for ever. It is put after HRY.TXT, so the tests can expect the file
  // at entry 0 and the damage at entry 1.
  disk.Put(loop, {testing_support::ShortEntry("AGAIN", testing_support::kFolderAttribute,
                                              loop.clusters.front(), 0)});
  return disk.Data();
}

// A disk with "." and ".." where none belongs: in the root, and past a folder's first two.
Bytes StrayDotsDisk() {
  Fat12Image disk("STRAY");
  Fat12Image::Folder root = disk.Root();
  disk.AddFile(root, "A       TXT", u"", Bytes{'a'});
  disk.Put(root, {testing_support::ShortEntry(".", testing_support::kFolderAttribute, 0, 0)});
  Fat12Image::Folder sub = disk.AddFolder(root, "SUB");
  disk.AddFile(sub, "B       TXT", u"", Bytes{'b'});
  // Put after B.TXT, since at the start of a subfolder a ".." is legitimate and would not count as
  // damage.
  disk.Put(sub, {testing_support::ShortEntry("..", testing_support::kFolderAttribute, 0, 0)});
  return disk.Data();
}

// Positions: 0 an SDOS disk, 1 the sample floppy, 2 blank, 3 hostile names, 4 damaged.
class VrxFiles : public VrxTest {
 protected:
  // Builds the floppy image and then the container around it. The order of the Append calls fixes
  // the positions that the tests and the expected messages use, so a new disk belongs at the end;
  // even there it would turn position 5, which a refusal case expects to be empty, into a real
  // one.
  void SetUp() override {
    if (const std::string missing = testing_support::MissingFatTools(); !missing.empty()) {
      // A skip in SetUp also keeps the test body from running, so no test sees a half-built
      // container.
      GTEST_SKIP() << missing;
    }
    testing_support::MakeSampleFloppy(image_, dir_.Path());
    Bytes container = Disk('A');
    // The image goes in byte for byte and also stays on disk, because mdir and mcopy read image_
    // while vrx reads the container; both sides then describe the same floppy. "Sbírka" is the
    // label kept in the container's slot, apart from the floppy's own name "HRY 0".
    Append(container, MakeSlot(MakeSlotHeader(text::Cp1250("Sbírka"), '1'), ReadBytes(image_)));
    Append(container, MakeBlankSlot());
    Append(container, MakeSlot({}, HostileDisk()));
    Append(container, MakeSlot({}, DamagedDisk()));
    WriteBytes(container_, container);
  }

  // The list line of `position`, as `vrx list` prints it.
  std::string ListLine(int position) const {
    // Asks the real `vrx list` rather than rebuilding the line, so the find tests check that the
    // two commands agree. It counts newlines: for position 1 it skips past the first one and
    // returns the text up to the second. The position must be one that is listed.
    const Outcome list = Run({"list", "@"});
    std::size_t from = 0;
    for (int i = 0; i < position; ++i) from = list.out.find('\n', from) + 1;
    return list.out.substr(from, list.out.find('\n', from) - from);
  }

  // Keeps the direct children of `folder`, in mdir's order, by comparing what stands before the
  // last slash. "/MANY/X" gives "/MANY", while "/README.TXT" gives "", so the root is asked for as
  // "" and not as "/".
  std::vector<testing_support::MdirEntry> MdirFolder(const std::string& folder) const {
    std::vector<testing_support::MdirEntry> entries;
    for (const auto& entry : testing_support::Mdir(image_).entries) {
      if (entry.path.substr(0, entry.path.rfind('/')) == folder) entries.push_back(entry);
    }
    return entries;
  }

  // dir_ belongs to the base class and is therefore ready before this initializer runs.
  fs::path image_ = dir_ / "sample.img";
};

// "----a        512  1994-05-12 13:45:10  README.TXT": attributes, size, date, time, name.
struct ListedEntry {
  std::string attributes;
  // Digits, or "<DIR>" for a folder, which is why it is kept as text.
  std::string size;
  std::string date;
  std::string time;
  std::string name;
};

// Splits the output by column: attributes in 0 to 4, the date from 19, the time from 30, the name
// from 40. The size alone is found by its surrounding spaces, as its width varies. Any change to
// the layout of `vrx files` has to be made here too.
std::vector<ListedEntry> ParseListing(const std::string& out) {
  std::vector<ListedEntry> entries;
  std::size_t from = 0;
  while (from < out.size()) {
    // The last line must end in a newline as well, since the start of the next line is worked out
    // from it.
    const std::size_t end = out.find('\n', from);
    const std::string line = out.substr(from, end - from);
    from = end + 1;
    ListedEntry entry;
    entry.attributes = line.substr(0, 5);
    const std::size_t size = line.find_first_not_of(' ', 5);
    entry.size = line.substr(size, line.find(' ', size) - size);
    entry.date = line.substr(19, 10);
    entry.time = line.substr(30, 8);
    // The rest of the line, so that names with spaces stay whole. On a line shorter than 40
    // characters substr throws, which gtest reports as a failure.
    entry.name = line.substr(40);
    entries.push_back(entry);
  }
  return entries;
}

// Hours and minutes with leading zeros, as in "09:05". The comparisons with mdir stop at the
// minute, so the seconds vrx prints are not checked against it.
std::string HourMinute(const testing_support::MdirEntry& entry) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", entry.hour, entry.minute);
  return text;
}

TEST_F(VrxFiles, FilesListsAFolderAsMdirDoes) {
  for (const std::string folder : {"", "/Hry řeší/Akční", "/MANY"}) {
    SCOPED_TRACE(folder);
    // The root is "" for MdirFolder and for the paths built below, but the command line needs "/".
    const Outcome outcome = Run({"files", "@", "1", folder.empty() ? "/" : folder});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::vector<ListedEntry> listed = ParseListing(outcome.out);
    const auto expected = MdirFolder(folder);
    // Fatal on a mismatch, because the loop indexes both lists with the same i. Comparing them
    // pairwise also checks that vrx keeps mdir's order.
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(folder + "/" + listed[i].name, expected[i].path);
      EXPECT_EQ(listed[i].size, expected[i].folder ? "<DIR>" : std::to_string(expected[i].size));
      EXPECT_EQ(listed[i].attributes[0], expected[i].folder ? 'd' : '-');
      EXPECT_EQ(listed[i].date, expected[i].date);
      EXPECT_EQ(listed[i].time.substr(0, 5), HourMinute(expected[i]));
    }
  }
}

TEST_F(VrxFiles, FilesAsJsonParsedBack) {
  // One path mixes a short name, a backslash and lower-case letters with accents; the "folder"
  // field must still come back with the disk's own long names and forward slashes.
  const Outcome outcome = Run({"files", "@", "1", "HRYŘEŠ~1\\akční", "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Json json = Json::parse(outcome.out);
  EXPECT_EQ(json["position"], 1);
  // This is the floppy's own name without padding. `vrx find` reports it as "name", padded, and
  // uses "label" for the slot's "Sbírka".
  EXPECT_EQ(json["label"], "HRY 0");
  EXPECT_EQ(json["folder"], "/Hry řeší/Akční");
  EXPECT_EQ(json["damaged"], false);
  const auto expected = MdirFolder("/Hry řeší/Akční");
  ASSERT_EQ(json["entries"].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Json& entry = json["entries"][i];
    EXPECT_EQ(entry["path"], expected[i].path);
    EXPECT_EQ(entry["folder"], expected[i].folder);
    EXPECT_EQ(entry["size"], expected[i].size);
    // 16 characters reach to the minute: 10 for the date, 1 for the "T" and 5 for the time, as in
    // "1994-05-12T13:45".
    EXPECT_EQ(entry["modified"].get<std::string>().substr(0, 16),
              expected[i].date + "T" + HourMinute(expected[i]));
    EXPECT_TRUE(entry["damage"].is_null());
  }
  const Json& file = json["entries"][1];
  EXPECT_EQ(file["name"], "Příliš dlouhé jméno souboru s háčky a čárkami.txt");
  EXPECT_EQ(file["shortName"], "PŘÍLIŠ~1.TXT");
  // Compares the whole object, so an added or missing attribute fails as well as a wrong one.
  EXPECT_EQ(file["attributes"], Json::parse(R"({"readOnly": false, "hidden": false,
                                               "system": false, "archive": true})"));
}

TEST_F(VrxFiles, GetWritesTheBytesMcopyWrites) {
  const std::string path = "/Hry řeší/Akční/Příliš dlouhé jméno souboru s háčky a čárkami.txt";
  // For mtools "::" is the image given with -i, and the final "-" sends the file to standard
  // output.
  const auto mcopy =
      testing_support::RunFatTool("mcopy -n -i " + testing_support::Quoted(image_.string()) + " " +
                                  testing_support::Quoted("::" + path) + " -");
  ASSERT_TRUE(mcopy);
  // Guards against comparing two empty results. The length is no multiple of 512 either (5 * 512 =
  // 2560, with 440 left over), so a copy that writes whole sectors would be caught.
  ASSERT_EQ(mcopy->size(), 3'000u);
  const Bytes expected(mcopy->begin(), mcopy->end());

  const Outcome toFile = Run({"get", "@", "1", path, InFolder("out.txt")});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "out.txt"), expected));

  // Made before the run, so that OUTPUT names an existing folder and the file lands in it under
  // its long name.
  fs::create_directory(dir_ / "into");
  const Outcome intoFolder = Run({"get", "@", "1", path, InFolder("into")});
  EXPECT_EQ(intoFolder.status, 0) << intoFolder.err;
  EXPECT_TRUE(SameBytes(
      ReadBytes(dir_ / "into" / "Příliš dlouhé jméno souboru s háčky a čárkami.txt"), expected));

  // "-" shares standard output with nothing else: one message printed there would break the
  // comparison.
  const Outcome toOutput = Run({"get", "@", "1", path, "-"});
  EXPECT_EQ(toOutput.status, 0) << toOutput.err;
  EXPECT_TRUE(SameBytes(Bytes(toOutput.out.begin(), toOutput.out.end()), expected));

  // Without OUTPUT: the file's own name, in the current folder.
  const fs::path here = fs::current_path();
  // The current folder belongs to the whole process and vrx inherits it. It is put back before the
  // first check, so that a failing one cannot leave later tests in the wrong folder.
  fs::current_path(dir_.Path());
  const Outcome named = Run({"get", "@", "1", "/hry řeší/akční/příliš*"});
  const Outcome byName = Run({"get", "@", "1", "HRYŘEŠ~1/AKCNÍ/PŘÍLIŠ~1.TXT"});
  fs::current_path(here);
  EXPECT_EQ(named.status, 1) << "a path names one file; it is no pattern";
  EXPECT_EQ(byName.status, 0) << byName.err;
  // The first run was refused, so this file comes from the second one: asked for by a short name,
  // saved under the long one.
  EXPECT_TRUE(
      SameBytes(ReadBytes(dir_ / "Příliš dlouhé jméno souboru s háčky a čárkami.txt"), expected));
}

TEST_F(VrxFiles, GetReplacesNothingWithoutForce) {
  // Three bytes against the 512 of the disk's README.TXT, so the size alone tells whether the file
  // was replaced.
  WriteBytes(dir_ / "README.TXT", Bytes{'o', 'l', 'd'});
  const Outcome refused = Run({"get", "@", "1", "/README.TXT", InFolder("README.TXT")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, WithFolder("vrx: <dir>/README.TXT: is there already; nothing was "
                                    "written. Give --force to replace it.\n"));
  EXPECT_EQ(ReadBytes(dir_ / "README.TXT"), (Bytes{'o', 'l', 'd'}));
  const Outcome forced = Run({"get", "@", "1", "/README.TXT", InFolder("README.TXT"), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadBytes(dir_ / "README.TXT").size(), 512u);
}

TEST_F(VrxFiles, GetAllWritesTheTreeMcopyWrites) {
  const fs::path ours = dir_ / "ours";
  const fs::path theirs = dir_ / "theirs";
  // mtools gets a folder that exists, while "ours" is left for vrx to create.
  fs::create_directory(theirs);
  ASSERT_TRUE(testing_support::CopyOutWithMtools(image_, theirs));
  const Outcome outcome = Run({"get", "@", "1", "--all", ours.string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(ours)) {
    const std::u8string relative = fs::relative(entry.path(), ours).u8string();
    // Finds mtools' counterpart of our path; an empty result means that vrx wrote something mcopy
    // did not. The path is passed as UTF-8 bytes, whatever encoding the platform uses for paths.
    const fs::path copied = testing_support::CopiedByMtools(
        theirs, "/" + std::string(relative.begin(), relative.end()));
    ASSERT_FALSE(copied.empty()) << entry.path();
    if (entry.is_regular_file()) {
      EXPECT_TRUE(SameBytes(ReadBytes(entry.path()), ReadBytes(copied))) << entry.path();
      // Dated as mcopy -m dates its copy: the disk's time, README.TXT 1994-05-12 13:45:10.
      EXPECT_EQ(fs::last_write_time(entry.path()), fs::last_write_time(copied)) << entry.path();
      ++files;
    }
  }
  std::size_t theirFiles = 0;
  for (const auto& entry : fs::recursive_directory_iterator(theirs))
    theirFiles += entry.is_regular_file();
  // The loop above goes from our tree to theirs and so cannot notice a file that vrx left out;
  // equal counts close that gap.
  EXPECT_EQ(static_cast<std::size_t>(files), theirFiles);

  // A second time everything is there already: nothing is written, and each is named.
  const Outcome again = Run({"get", "@", "1", "--all", ours.string()});
  EXPECT_EQ(again.status, 1);
  // README.TXT stands for the rest here. Finding files in the way refuses the whole copy with
  // status 1, and --force lifts that.
  EXPECT_NE(again.err.find(WithFolder("vrx: <dir>/ours/README.TXT: is there already.\n")),
            std::string::npos);
  EXPECT_NE(again.err.find("vrx: nothing was written. Give --force to replace what is there.\n"),
            std::string::npos);
  EXPECT_EQ(Run({"get", "@", "1", "--all", ours.string(), "--force"}).status, 0);
}

TEST_F(VrxFiles, HostileNamesStayInsideAndNeverReachTheTerminal) {
  fs::create_directory(dir_ / "outside");
  const Outcome all = Run({"get", "@", "3", "--all", InFolder("out")});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "outside"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  // directory_iterator gives no fixed order. In byte order "." comes before "_", and after the
  // underscore "C" comes before "[" and "[" before "_".
  std::sort(names.begin(), names.end());
  // The complete list, so an extra or differently cleaned name fails. Slashes and ESC become "_",
  // ".." becomes "__", and CON.TXT gets "_" in front. The dots inside ".._.._outside_evil" may
  // stay, because without slashes they lead nowhere.
  EXPECT_EQ(names, (std::vector<std::string>{".._.._outside_evil", "_CON.TXT", "_[2Jclear", "__"}));

  const Outcome files = Run({"files", "@", "3"});
  EXPECT_EQ(files.out.find('\x1b'), std::string::npos);
  // On the screen ESC is shown as "?", while in a file name it becomes "_"; the two replacements
  // are separate.
  EXPECT_NE(files.out.find("?[2Jclear\n"), std::string::npos) << files.out;
}

TEST_F(VrxFiles, FindPrintsTheListLineAndThePath) {
  const std::string line = ListLine(1);
  const Outcome outcome = Run({"find", "@", "hry"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The first line has no path because the disk itself matches, by its name "HRY 0". A matching
  // folder ends in a slash. Files in "/Hry řeší/Akční" are absent although their path contains the
  // word, so the match is on an entry's own name, ignoring case.
  EXPECT_EQ(outcome.out, line + "\n" + line + "  /Hry řeší/\n" + line +
                             "  /Hry řeší/Logické hry.TXT\n" + ListLine(4) + "  /LOOP/HRY.TXT\n");
  // Damage met during a search is a warning: the status above stays 0, whereas `vrx files` ends
  // with 1 on the same disk.
  EXPECT_EQ(outcome.err,
            "vrx: position 4: /LOOP/AGAIN: the folder contains itself or shares clusters with "
            "another folder; its files were searched in part.\n");
}

TEST_F(VrxFiles, FindAsJsonParsedBack) {
  const Outcome outcome = Run({"find", "@", "*.doc", "--json"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const Json json = Json::parse(outcome.out);
  // One result also means that "*.doc" is matched as a wildcard pattern and not as plain text.
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0]["position"], 1);
  EXPECT_EQ(json[0]["kind"], "fat12");
  EXPECT_EQ(json[0]["name"], "HRY 0     ");
  // Labels keep their padding to 32 characters: 6 letters and 26 spaces. The name above is padded
  // to 10 in the same way.
  EXPECT_EQ(json[0]["label"], "Sbírka" + std::string(26, ' '));
  EXPECT_EQ(json[0]["line"], ListLine(1));
  EXPECT_EQ(json[0]["match"], "file");
  EXPECT_EQ(json[0]["path"], "/Žluťoučký kůň.doc");

  const Outcome disk = Run({"find", "@", "alpha", "--json"});
  // The list line is pasted into the JSON text unescaped, so the line for position 0 must hold no
  // quote or backslash. A match on the disk itself has a null path.
  EXPECT_EQ(Json::parse(disk.out), Json::parse(R"([{"position": 0, "kind": "sdos",
      "name": "ALPHA     ", "label": "Žluťoučký kůň                   ",
      "line": ")" + ListLine(0) + R"(", "match": "disk", "path": null}])"));
}

TEST_F(VrxFiles, FindWithoutAMatchExitsWithOne) {
  const Outcome text = Run({"find", "@", "no such thing"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  // With --json a search without a match still prints a valid document, an empty array, so a
  // script can parse it before it looks at the status.
  const Outcome json = Run({"find", "@", "no such thing", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(Json::parse(json.out), Json::array());
}

TEST_F(VrxFiles, DamagedDiskListedInPart) {
  const Outcome outcome = Run({"files", "@", "4", "LOOP"});
  // Status 1 although the listing was printed: the result is there, but in part.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find("  HRY.TXT\n"), std::string::npos);
  EXPECT_NE(outcome.out.find("  AGAIN  (damaged: the folder contains itself or shares clusters "
                             "with another folder)\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_EQ(outcome.err,
            "vrx: position 4: /LOOP/AGAIN: the folder contains itself or shares clusters with "
            "another folder.\n");
  // The same folder, now with a leading slash; both spellings must work. The damage shows in three
  // places: the flag for the disk, the list with paths, and the entry itself.
  const Json json = Json::parse(Run({"files", "@", "4", "/LOOP", "--json"}).out);
  EXPECT_EQ(json["damaged"], true);
  EXPECT_EQ(json["damage"][0]["path"], "/LOOP/AGAIN");
  EXPECT_EQ(json["entries"][1]["damage"],
            "the folder contains itself or shares clusters with another folder");
}

// A "." or ".." where none belongs is said, by files and by get --all, and what is there is
// listed and copied all the same.
TEST_F(VrxFiles, StrayDotEntriesAreDamagedEntries) {
  // Replaces the container from SetUp, so position 1 is the stray-dots disk here and not the
  // sample floppy.
  Bytes container = Disk('A');
  Append(container, MakeSlot({}, StrayDotsDisk()));
  WriteBytes(container_, container);
  // Both commands must say exactly this. `vrx files` is given no folder below, yet /SUB has to be
  // named too, so damage deeper in the tree is reported as well.
  const std::string said =
      "vrx: position 1: /: the folder holds a damaged entry (a \".\" or \"..\" where none "
      "belongs).\nvrx: position 1: /SUB: the folder holds a damaged entry (a \".\" or \"..\" "
      "where none belongs).\n";
  const Outcome files = Run({"files", "@", "1"});
  EXPECT_EQ(files.status, 1);
  EXPECT_NE(files.out.find("  A.TXT\n"), std::string::npos) << files.out;
  EXPECT_EQ(files.err, said);
  const Outcome got = Run({"get", "@", "1", "--all", InFolder("out")});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, said);
  EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "out" / "A.TXT"), Bytes{'a'}));
  EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "out" / "SUB" / "B.TXT"), Bytes{'b'}));
}

// `words` and `err` may hold "<dir>", which the test replaces with its temporary folder. `err` is
// the complete standard error, not a part of it.
struct FilesRefusalCase {
  const char* name;
  std::vector<std::string> words;
  const char* err;
};
// Each name becomes part of a gtest name, so it must be unique and made of letters, digits and
// underscores. Cases of `vrx get` write to "<dir>/x", the path whose absence the test checks.
const FilesRefusalCase kRefusals[] = {
    {"FilesOfAnSdosDisk",
     {"files", "@", "0"},
     "vrx: position 0: the files of this kind of disk cannot be shown.\n"},
    {"GetFromAnSdosDisk",
     {"get", "@", "0", "/X", "<dir>/x"},
     "vrx: position 0: the files of this kind of disk cannot be shown.\n"},
    {"FilesOfABlankDisk",
     {"files", "@", "2"},
     "vrx: position 2: this disk holds no FAT12 file system.\n"},
    {"FilesPastTheLastDisk", {"files", "@", "5"}, "vrx: position 5 holds no virtual disk.\n"},
    {"FilesOfAMissingContainer",
     {"files", "<dir>/none.vrx", "1"},
     "vrx: Chyba načítání VRX: Soubor <dir>/none.vrx se nepodařilo otevřít. \n"},
    {"FilesOfAMissingFolder",
     {"files", "@", "1", "/Hry řeší/nic"},
     "vrx: position 1: the disk holds no '/Hry řeší/nic'.\n"},
    {"GetOfAFolder",
     {"get", "@", "1", "MANY", "<dir>/x"},
     "vrx: position 1: 'MANY' is a folder; 'vrx get CONTAINER POSITION --all FOLDER' copies "
     "every file.\n"},
    {"GetOfAMissingFile",
     {"get", "@", "1", "/nic.txt", "<dir>/x"},
     "vrx: position 1: the disk holds no '/nic.txt'.\n"},
    {"FindInAMissingContainer",
     {"find", "<dir>/none.vrx", "hry"},
     "vrx: Chyba načítání VRX: Soubor <dir>/none.vrx se nepodařilo otevřít. \n"},
};

// Derives from VrxFiles, so each case gets a freshly built container and is skipped where the FAT
// tools are missing.
class Refused : public VrxFiles, public ::testing::WithParamInterface<FilesRefusalCase> {};

TEST_P(Refused, SaysWhyAndWritesNothing) {
  std::vector<std::string> words;
  for (const std::string& word : GetParam().words) words.push_back(WithFolder(word));
  const Outcome outcome = Run(words);
  EXPECT_EQ(outcome.status, 1);
  // Errors belong on standard error alone, so that a caller who redirects the output does not take
  // a message for data.
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, WithFolder(GetParam().err));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(kRefusals), RowName());

struct FilesUsageCase {
  const char* name;
  std::vector<std::string> words;
  // A part of standard error, searched for with find, unlike the full text in FilesRefusalCase.
  const char* err;
};
const FilesUsageCase kUsage[] = {
    {"GetAllWithTooManyOperands",
     {"get", "@", "1", "--all", "a", "b"},
     "vrx: too many operands for 'vrx get --all': 'b'.\n"},
    {"FindOfAnEmptyPattern", {"find", "@", ""}, "vrx: PATTERN is empty.\n"},
    {"ForceIsNoOptionOfFiles",
     {"files", "@", "1", "--force"},
     "'--force' is not an option of 'vrx files'"},
    {"AllIsNoOptionOfFind", {"find", "@", "x", "--all"}, "'--all' is not an option of 'vrx find'"},
    {"GetWithoutAPath", {"get", "@", "1"}, "'vrx get' needs CONTAINER POSITION PATH [OUTPUT]."},
};

// Built on VrxTest and not on VrxFiles: these command lines are wrong whatever the container
// holds, so they need no floppies and run without the FAT tools too.
class FilesUsage : public VrxTest, public ::testing::WithParamInterface<FilesUsageCase> {};

TEST_P(FilesUsage, ExitsWithTwo) {
  const Outcome outcome = Run(GetParam().words);
  // 2 stands for a wrong command line; 1 is kept for a request that was understood but failed or
  // found nothing.
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find(GetParam().err), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, FilesUsage, ::testing::ValuesIn(kUsage), RowName());

TEST_F(VrxTest, HelpShowsBothFormsOfGet) {
  const Outcome outcome = Run({"get", "--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("Usage: vrx get CONTAINER POSITION PATH [OUTPUT] [--force]\n"
                             "   or: vrx get CONTAINER POSITION --all FOLDER [--force]\n"),
            std::string::npos)
      << outcome.out;
  const Outcome overall = Run({"--help"});
  EXPECT_NE(overall.out.find("  vrx files CONTAINER POSITION [FOLDER] [--json]\n"
                             "  vrx get CONTAINER POSITION PATH [OUTPUT] [--force]\n"
                             "  vrx get CONTAINER POSITION --all FOLDER [--force]\n"
                             "  vrx find CONTAINER PATTERN [--json]\n"),
            std::string::npos)
      << overall.out;
}

TEST_F(VrxFiles, InAnAsciiLocaleNamesStayAscii) {
  // Returns the reason to skip, or null when the test can run.
  if (const char* why = NoTerminalEncoding()) GTEST_SKIP() << why;
  // RunVrx is called directly because it takes the locale, so the container's path is written out
  // instead of "@".
  for (const auto& words : {std::vector<std::string>{"files", container_.string(), "1"},
                            std::vector<std::string>{"find", container_.string(), "hry"}}) {
    const Outcome outcome = RunVrx(words, "C");
    // Without this check an empty output would pass the loop below.
    EXPECT_NE(outcome.out, "");
    for (const char c : outcome.out + outcome.err) {
      // Where char is signed, a byte such as 0xC5 is -59 and would pass as less than 0x80; the
      // cast makes it 197.
      EXPECT_LT(static_cast<unsigned char>(c), 0x80) << outcome.out;
    }
  }
}

TEST_F(VrxFiles, AFullFileSystemIsReportedAndLeavesNoPartialFile) {
  const fs::path small = dir_ / "small";
  // The file system has to be smaller than /fragment.dat, so that the space runs out during the
  // write and not before it.
  const testing_support::Tmpfs mount(small, "16k");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount.Why();
  const Outcome outcome = Run({"get", "@", "1", "/fragment.dat", (small / "f.dat").string()});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            WithFolder("vrx: <dir>/small/f.dat: cannot be written; nothing was written.\n"));
  // Looks at the whole folder and not just at f.dat, so a temporary file left under another name
  // would fail as well.
  EXPECT_TRUE(fs::is_empty(small));
}

}  // namespace
}  // namespace cli_test
