// Names beyond ASCII through the real binary, on every system: a container, images and an
// export named in Czech and in Cyrillic (no single ANSI code page of Windows holds both, so on
// Windows only the wide command line reaches them), and the files of a FAT12 disk built in code
// taken out under their long Czech names by get, listed by files and found by find.
#include <filesystem>
#include <string>
#include <vector>

#include "container/layout.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/disk_builders.h"
#include "tests/support/fat12_builder.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using testing_support::Append;
using testing_support::Fat12Image;
using testing_support::ReadBytes;
using testing_support::Slice;
using testing_support::WriteBytes;

fs::path Utf8Path(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The words of a name of the folder, and the file it names.
struct Named {
  std::string word;
  fs::path path;
};

class VrxNames : public VrxTest {
 protected:
  Named InFolderNamed(const std::string& utf8) const {
    return {InFolder(utf8), dir_.Path() / Utf8Path(utf8)};
  }
};

TEST_F(VrxNames, ContainerImagesAndExportNamedBeyondOneCodePage) {
  const Named container = InFolderNamed("Дискеты čřž.vrx");
  const Named image = InFolderNamed("hra řeší Ж.d80");
  const Named exported = InFolderNamed("výstup ёж.d80");
  WriteBytes(image.path, ImageOf('X'));

  ASSERT_EQ(RunVrx({"create", container.word, "0", "2"}).status, 0);
  const Outcome imported = RunVrx({"import", container.word, "1", image.word});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_TRUE(SameBytes(ReadBytes(container.path), Disks("_X_")));
  const Outcome exportedOutcome = RunVrx({"export", container.word, "1", exported.word});
  EXPECT_EQ(exportedOutcome.status, 0) << exportedOutcome.err;
  EXPECT_TRUE(SameBytes(ReadBytes(exported.path), ImageOf('X')));
  const Outcome moved = RunVrx({"move", container.word, "1", "0"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_TRUE(SameBytes(ReadBytes(container.path), Disks("X__")));
  EXPECT_FALSE(fs::exists(dir_.Path() / Utf8Path("Дискеты čřž.vrx.new")));

  // A missing file is named in the message as it was given; characters that Windows-1250, the
  // message's code page, lacks show as '?'.
  const Outcome missing = RunVrx({"list", InFolder("chybí ёж.vrx")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, WithFolder("vrx: Chyba načítání VRX: Soubor <dir>/chybí ??.vrx se "
                                    "nepodařilo otevřít. \n"));
}

// A FAT12 disk with a folder and a file of long Czech names.
class VrxCzechDisk : public VrxNames {
 protected:
  void SetUp() override {
    Fat12Image disk("CESKY");
    Fat12Image::Folder root = disk.Root();
    Fat12Image::Folder games = disk.AddFolder(root, "HRYRES~1", u"Hry řeší");
    disk.AddFile(games, "ZLUTOU~1TXT", u"Žluťoučký kůň.txt", kHorse);
    disk.AddFile(root, "README  TXT", u"", kReadme);
    Bytes container = Disk('A');
    Append(container, testing_support::MakeSlot({}, disk.Data()));
    WriteBytes(container_, container);
  }

  const Bytes kHorse = testing_support::Pattern(3'000, 7);
  const Bytes kReadme = testing_support::Pattern(100, 8);
};

TEST_F(VrxCzechDisk, GetWritesFilesUnderTheirLongNames) {
  const Outcome all = Run({"get", "@", "1", "--all", InFolder("ven")});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "ven" / "README.TXT"), kReadme));
  EXPECT_TRUE(
      SameBytes(ReadBytes(dir_.Path() / "ven" / Utf8Path("Hry řeší/Žluťoučký kůň.txt")), kHorse));

  const Outcome one = Run({"get", "@", "1", "/Hry řeší/Žluťoučký kůň.txt", InFolder("kůň.txt")});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(SameBytes(ReadBytes(dir_.Path() / Utf8Path("kůň.txt")), kHorse));

  const Outcome toOutput = Run({"get", "@", "1", "/Hry řeší/Žluťoučký kůň.txt", "-"});
  EXPECT_EQ(toOutput.status, 0) << toOutput.err;
  EXPECT_TRUE(SameBytes(Bytes(toOutput.out.begin(), toOutput.out.end()), kHorse));

  // Again, without --force: the file that is there stays, and is named.
  const Outcome again = Run({"get", "@", "1", "/Hry řeší/Žluťoučký kůň.txt", InFolder("kůň.txt")});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, WithFolder("vrx: <dir>/kůň.txt: is there already; nothing was written. "
                                  "Give --force to replace it.\n"));
}

TEST_F(VrxCzechDisk, FilesAndFindShowTheLongNames) {
  const Outcome folder = Run({"files", "@", "1", "/Hry řeší"});
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_NE(folder.out.find("3000"), std::string::npos) << folder.out;
  EXPECT_TRUE(folder.out.ends_with("  Žluťoučký kůň.txt\n")) << folder.out;

  // Found by a pattern without diacritics or case, as a user types it.
  const Outcome found = Run({"find", "@", "*zlutoucky*"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find("/Hry řeší/Žluťoučký kůň.txt"), std::string::npos) << found.out;
}

}  // namespace
}  // namespace cli_test
