// Create, Delete, Export and Move from their menu items: the container's bytes afterwards, the
// selection, the status line, the messages, and the faults that must leave the container as
// it was.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/cp1250.h"
#include "tests/support/file_systems.h"
#include "tests/support/system_files.h"
#include "tests/support/unprivileged.h"
#include "tests/window/command_test.h"

namespace window_test {
namespace {

using namespace testing_support;
using window_test::PrintTo;

// Four virtual disks that differ in every part: A an imported D80, B a FAT12 disk, C a
// single-sided D40 with a header of its own, D an unknown disk.
Bytes SlotA() {
  return MakeSlot(MakeStampedHeader("ALPHA"), MakeSdosImage("ALPHA", 80, 9, true));
}
Bytes SlotB() {
  return MakeSlot(MakeSlotHeader("BRAVO", '1'), MakeFat12Image("BRAVO"));
}
Bytes SlotC() {
  return MakeSlot(MakeSlotHeader("CHARLIE", '2'), MakeSdosImage("CHARLIE", 40, 9, false));
}
Bytes SlotD() {
  return MakeSlot(MakeSlotHeader("DELTA", '3'), Pattern(vrx::kDataSize, 4));
}

// The container made of the letters of `order`; "_" is a blank virtual disk.
Bytes Letters(std::string_view order) {
  return testing_support::OfLetters(order, [](char letter) {
    switch (letter) {
      case 'A':
        return SlotA();
      case 'B':
        return SlotB();
      case 'C':
        return SlotC();
      case 'D':
        return SlotD();
      default:
        return MakeBlankSlot();
    }
  });
}

class DiskCommandTest : public CommandTest {
 protected:
  // Opens the container A B C D.
  void OpenLetters() {
    path_ = OpenContainer(Letters("ABCD"));
    ASSERT_EQ(Lines().size(), 4u);
    // D is listed as unknown: the label column, after position and name, holds the text.
    ASSERT_EQ(Lines()[3].find("< unknown disk - need format? > "), 21u);
    modal.Clear();
  }
  Bytes Container() const { return testing_support::ReadBytes(path_); }

  fs::path path_;
};

// ----- The frame every command shares -----

struct FrameCase {
  const char* name;
  vcl::TMenuItem* TForm1::*item;
  const char* caption;
  const char* runningText;
  vcl::TShortCut key;
};

const FrameCase kFrameCases[] = {
    {"Create", &TForm1::Createnewdisk1, "New virtual disk", "Create emty virtual disk running....",
     vcl::ShortCut('N', {vcl::ssCtrl})},
    {"Delete", &TForm1::Deletedisk2, "Delete virtual disk", "Delete virtual disk running...",
     vcl::ShortCut(vcl::VK_DELETE, {vcl::ssShift})},
    {"Export", &TForm1::ExportD4080file1, "Export D80 from position x",
     "Export D80 virtual disk running...", vcl::ShortCut('E', {vcl::ssCtrl})},
    {"Move", &TForm1::Moveup1, "Move selected disk to position x",
     "Move D80 virtual disk running...", vcl::ShortCut('M', {vcl::ssCtrl})},
};

class CommandFrame : public DiskCommandTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(CommandFrame, PromptAndStatusLineOnEveryWayOut) {
  const FrameCase& row = GetParam();
  OpenLetters();
  vcl::TMenuItem* item = form->*row.item;
  std::string statusWhileAsked;
  const auto look = [&] { statusWhileAsked = Status(); };

  // Cancelled: nothing happens, the idle text comes back.
  modal.CancelInput(look);
  item->Click();
  ASSERT_EQ(modal.Requests().size(), 1u);
  EXPECT_EQ(modal.Last().kind, Kind::Input);
  EXPECT_EQ(modal.Last().caption, row.caption);
  EXPECT_EQ(modal.Last().text, "Input virtual disk number (0 - 4953)");
  EXPECT_EQ(modal.Last().maxLength, 255);
  EXPECT_EQ(statusWhileAsked, row.runningText);
  EXPECT_EQ(Status(), kReady);

  // Not a number: the error under the program's title ends the command on its running text.
  modal.AnswerInput("abc").AnswerMessageBox(vcl::IDOK);
  item->Click();
  EXPECT_EQ(modal.Last().text, "'abc' is not a valid integer value.");
  EXPECT_EQ(modal.Last().caption, ProgramTitle());
  EXPECT_EQ(Status(), row.runningText);

  // Out of range: the range message, then as cancelled.
  modal.AnswerInput("4954").AnswerMessageBox(vcl::IDOK);
  item->Click();
  EXPECT_EQ(modal.Last().text, U("Povolený rozsah je 0 - 4953"));
  EXPECT_EQ(Status(), kReady);

  EXPECT_EQ(modal.Requests().size(), 5u);
  EXPECT_EQ(Rewrites(), 0u);
  EXPECT_TRUE(SameBytes(Container(), Letters("ABCD")));
  EXPECT_EQ(Lines().size(), 4u);

  // The shortcut runs the same command once a container is listed.
  ShowAndActivate();
  modal.CancelInput();
  Press(row.key);
  ASSERT_EQ(modal.Requests().size(), 6u);
  EXPECT_EQ(modal.Last().caption, row.caption);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandFrame, ::testing::ValuesIn(kFrameCases), RowName());

// ----- Create empty disk -----

struct CreateCase {
  const char* name;
  const char* entered;
  const char* order;  // the container afterwards
  int selected;
};

const CreateCase kCreateCases[] = {
    {"AtZeroAllMoveUp", "0", "_ABCD", 0},
    {"InTheMiddle", "2", "AB_CD", 2},
    {"AtTheNumberOfDisksAppends", "4", "ABCD_", 4},
    {"BeyondTheEndAppends", "9", "ABCD_", -1},
    {"AtTheLastPositionAppends", "4953", "ABCD_", -1},
};

class CreateDisk : public DiskCommandTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateDisk, InsertsABlankDiskWithoutAQuestion) {
  const CreateCase& row = GetParam();
  OpenLetters();
  modal.AnswerInput(row.entered);
  form->Createnewdisk1->Click();

  EXPECT_TRUE(SameBytes(Container(), Letters(row.order)));
  EXPECT_EQ(Lines().size(), 5u);
  EXPECT_EQ(Selected(), row.selected);
  EXPECT_EQ(Status(), kReady);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(SameBytes(SlotImage(), MakeBlankSlot()));
  EXPECT_FALSE(Exists(path_.string() + ".new"));
}

INSTANTIATE_TEST_SUITE_P(Create, CreateDisk, ::testing::ValuesIn(kCreateCases), RowName());

// ----- Delete disk -----

struct DeleteCase {
  const char* name;
  const char* entered;
  std::optional<int> answer;  // to the question; nothing: no question is asked
  const char* order;          // the container afterwards
  const char* status;
  bool rewritten;
};

const char* const kRunningDelete = "Delete virtual disk running...";

const DeleteCase kDeleteCases[] = {
    {"RecognisedConfirmed", "0", vcl::IDYES, "BCD", kReady, true},
    {"RecognisedFat12Confirmed", "1", vcl::IDYES, "ACD", kReady, true},
    {"UnknownWithoutAQuestion", "3", std::nullopt, "ABC", kReady, true},
    {"DeclinedWithNo", "1", vcl::IDNO, "ABCD", kRunningDelete, false},
    {"DeclinedWithCancel", "2", vcl::IDCANCEL, "ABCD", kRunningDelete, false},
    {"AtTheNumberOfLines", "4", std::nullopt, "ABCD", kReady, false},
    {"AtTheLastPosition", "4953", std::nullopt, "ABCD", kReady, false},
};

class DeleteDisk : public DiskCommandTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteDisk, RemovesTheDiskOnceConfirmed) {
  const DeleteCase& row = GetParam();
  OpenLetters();
  Select(2);
  const std::vector<std::string> lines = Lines();
  modal.AnswerInput(row.entered);
  if (row.answer) modal.AnswerMessageBox(*row.answer);
  form->Deletedisk2->Click();

  EXPECT_TRUE(SameBytes(Container(), Letters(row.order)));
  EXPECT_EQ(Status(), row.status);
  EXPECT_EQ(Rewrites(), row.rewritten ? 1u : 0u);
  if (row.rewritten) {
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Selected(), -1);
  } else {
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(Selected(), 2);
  }
  const std::vector<vcl::ScriptedRequest> boxes = Boxes();
  ASSERT_EQ(boxes.size(), row.answer ? 1u : 0u);
  if (row.answer) {
    EXPECT_EQ(boxes[0].text, U("Tato volba způsobí odstranění virtuální diskety ") + row.entered +
                                 U(". Opravdu chcete tuto operaci provést?"));
    EXPECT_EQ(boxes[0].caption, U("Ztráta dat!"));
  }
}

INSTANTIATE_TEST_SUITE_P(Delete, DeleteDisk, ::testing::ValuesIn(kDeleteCases), RowName());

// ----- Export D40/80 image -----

class ExportTest : public DiskCommandTest {
 protected:
  // Runs Export for `entered`, the save dialog answering with `chosen` (nothing: cancelled).
  void Export(const char* entered, std::optional<fs::path> chosen) {
    modal.AnswerInput(entered);
    if (chosen) {
      modal.AnswerFile(Q(*chosen));
    } else {
      modal.CancelFile();
    }
    form->ExportD4080file1->Click();
  }
};

TEST_F(ExportTest, WritesTheImageOfEachKindOfDisk) {
  const Bytes d80 = MakeSdosImage("EIGHTY", 80, 9, true);
  const Bytes fat12 = MakeFat12Image("PCDISK");
  const Bytes d40 = MakeSdosImage("FORTY", 40, 9, false);
  const Bytes unknown = Pattern(vrx::kDataSize, 9);
  const Bytes empty = MakeSdosImage("EMPTY", 0, 9, true);
  const std::vector<Bytes> disks = {MakeSlot(MakeStampedHeader("EIGHTY"), d80), MakeSlot({}, fat12),
                                    MakeSlot(MakeStampedHeader("FORTY"), d40),
                                    MakeSlot(MakeSlotHeader("X", 'x'), unknown),
                                    MakeSlot(MakeStampedHeader("EMPTY"), empty)};
  struct Row {
    const char* name;
    Bytes image;  // what the export file holds
  };
  const Row rows[] = {
      {"SdosEightyByNine", Slice(d80, 0, 737'280)},
      {"Fat12", Slice(fat12, 0, 737'280)},
      {"SdosFortyByNine", Slice(d40, 0, 368'640)},
      {"UnknownWholeDiskArea", unknown},
      {"SdosWithoutTracks", {}},
  };
  const fs::path path = OpenContainer(Cat({disks[0], disks[1], disks[2], disks[3], disks[4]}));
  const Bytes container = testing_support::ReadBytes(path);
  fs::create_directory(dir / "out");

  for (int n = 0; n < 5; ++n) {
    const Row& row = rows[n];
    SCOPED_TRACE(row.name);
    modal.Clear();
    const fs::path chosen = dir / "out" / (std::string(row.name) + ".d80");
    Export(std::to_string(n).c_str(), chosen);

    ASSERT_EQ(FileDialogs().size(), 1u);
    const vcl::ScriptedRequest save = FileDialogs()[0];  // a copy: the list is a temporary
    EXPECT_TRUE(save.save);
    // The container's own name with the suffix, anew on every export, in the import folder.
    EXPECT_EQ(save.fileName, Q(path) + ".export.d80");
    EXPECT_EQ(save.initialDir, text::Cp1250ToUtf8(form->AppDir));
    EXPECT_EQ(save.defaultSuffix, "d80");
    EXPECT_TRUE(save.overwritePrompt);
    EXPECT_TRUE(save.filters.empty());

    ASSERT_TRUE(fs::exists(chosen));
    EXPECT_TRUE(SameBytes(testing_support::ReadBytes(chosen), row.image));
    EXPECT_EQ(form->ExportPath, chosen.string());
    EXPECT_TRUE(SameBytes(SlotImage(), disks[static_cast<std::size_t>(n)]));
    EXPECT_EQ(Selected(), n);
    EXPECT_EQ(Status(), kReady);
    EXPECT_TRUE(Boxes().empty());
  }
  EXPECT_EQ(form->ImportDir, form->AppDir);  // the save dialog's folder is not remembered
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path), container));
  EXPECT_EQ(Rewrites(), 0u);
}

TEST_F(ExportTest, CancelledWritesNothingAndSelectsTheLine) {
  OpenLetters();
  form->ImportDir = FolderText(dir / "images");  // as an import leaves it
  Export("2", std::nullopt);
  ASSERT_EQ(FileDialogs().size(), 1u);
  EXPECT_EQ(FileDialogs()[0].initialDir, FolderText(dir / "images"));
  EXPECT_EQ(FileDialogs()[0].fileName, Q(path_) + ".export.d80");
  EXPECT_FALSE(Exists(path_.string() + ".export.d80"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  EXPECT_EQ(form->ExportPath, "");
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Status(), kReady);
}

TEST_F(ExportTest, AtTheNumberOfLinesShowsNoDialog) {
  OpenLetters();
  Select(1);
  modal.AnswerInput("4");
  form->ExportD4080file1->Click();
  EXPECT_EQ(modal.Requests().size(), 1u);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Status(), kReady);
}

TEST_F(ExportTest, FirstDiskOfAShortContainerWritesNoFile) {
  const fs::path path = OpenContainer(Pattern(1'000, 3));
  ASSERT_EQ(Lines().size(), 1u);
  const fs::path chosen = dir / "short.d80";
  Export("0", chosen);
  EXPECT_FALSE(Exists(chosen));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Status(), kReady);
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path), Pattern(1'000, 3)));
}

// An export file that cannot be made is reported, and nothing is left where it was to be.
TEST_F(ExportTest, FileThatCannotBeWrittenIsReported) {
  OpenLetters();
  struct Row {
    const char* name;
    fs::path chosen;
    std::string says;
  };
  const fs::path missing = dir / "missing" / "a.d80";
  std::vector<Row> rows = {
      {"FolderMissing", missing, "Soubor " + Q(missing) + U(" se nepodařilo otevřít. ")},
  };
  // A device is written in place, as a floppy drive is: this one is always full. Linux's is
  // reached through a link here; Windows has none, Wine passes Linux's through its drive Z:.
#ifdef _WIN32
  const std::optional<fs::path> full = testing_support::FullDevice();
#else
  const std::optional<fs::path> full = dir / "full.d80";
  fs::create_symlink("/dev/full", *full);
#endif
  if (full)
    rows.push_back(
        {"DeviceFull", *full, U("Na disku není dost místa pro soubor ") + Q(*full) + ". "});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    modal.Clear();
    modal.AcknowledgeOkBoxes();
    Export("0", row.chosen);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, row.says);
    EXPECT_EQ(Boxes()[0].caption, U("Chyba ukládání D80"));
    EXPECT_EQ(Boxes()[0].flags, vcl::MB_ICONERROR);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Status(), kReady);
  }
  EXPECT_FALSE(Exists(dir / "missing"));
  EXPECT_TRUE(SameBytes(Container(), Letters("ABCD")));
}

// Another user's link in a shared folder (sticky, anyone may write it) at the chosen name leads
// to a file only root may write: the export follows no such link, and says so.
TEST_F(ExportTest, OntoAnotherUsersLinkInASharedFolderIsRefused) {
  if (const std::string why = NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  OpenLetters();
  fs::permissions(dir.Path(), fs::perms(0755));
  const fs::path secret = dir / "secret";
  const fs::path shared = dir / "shared";
  fs::create_directory(secret);
  fs::create_directory(shared);
  fs::permissions(secret, fs::perms(0700));
  fs::permissions(shared, fs::perms(01777));
  const Bytes kept = Pattern(1'000, 3);
  WriteBytes(secret / "file", kept);
  const fs::path link = shared / "out.d80";
  ASSERT_EQ(RunUnprivileged([&] {
              fs::create_symlink(secret / "file", link);
              return 0;
            }),
            std::optional<int>(0));
  modal.AcknowledgeOkBoxes();

  Export("0", link);

  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Soubor " + Q(link) +
                                 U(" je odkaz jiného uživatele ve sdílené složce, a proto jej "
                                   "program nenásleduje. Nic nebylo exportováno. "));
  EXPECT_EQ(Boxes()[0].caption, U("Chyba ukládání D80"));
  EXPECT_TRUE(SameBytes(ReadBytes(secret / "file"), kept));
  EXPECT_TRUE(fs::is_symlink(link));
}

// ----- A container this user may not write -----

// Refused with the reason before the question: nobody is asked about a change that cannot be
// made. On a file system mounted read-only, which stops root too.
TEST_F(DiskCommandTest, ContainerThatCannotBeWrittenIsRefusedBeforeTheQuestion) {
  const Tmpfs card(dir / "card", "8m");
  if (!card.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << card.Why();
  path_ = OpenContainer(Letters("ABCD"), "card/disks.vrx");
  ASSERT_EQ(Lines().size(), 4u);
  ASSERT_EQ(RunSystemProgram({"mount", "-o", "remount,ro", (dir / "card").string()}), 0)
      << "cannot make the tmpfs read-only";
  modal.Clear();
  modal.AnswerInput("0").AcknowledgeOkBoxes();

  form->Deletedisk2->Click();

  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Do souboru " + Q(path_) +
                                 U(" nesmí tento uživatel zapisovat (nebo je soubor či disk jen "
                                   "pro čtení), a proto změna nebyla provedena. "));
  EXPECT_EQ(Boxes()[0].flags, vcl::MB_ICONERROR);
  EXPECT_EQ(Rewrites(), 0u);
  EXPECT_TRUE(SameBytes(Container(), Letters("ABCD")));
  EXPECT_EQ(Status(), "Delete virtual disk running...");
}

// A container that may be written in a folder where no copy can be made: a delete before the
// last disk goes by the copy, so it is refused with the reason before the question. As root, the
// folder is a tmpfs mounted read-only with the container bound into it from a writable one; as
// another user, a folder without write permission.
TEST_F(DiskCommandTest, FolderWhereNoCopyCanBeMadeIsFoundBeforeTheQuestion) {
  const fs::path folder = dir / "folder";
  fs::create_directory(folder);
  const fs::path writable = dir / "writable.vrx";
  WriteBytes(writable, Letters("ABCD"));
  std::optional<Tmpfs> mounted;
  struct Unbind {  // before the tmpfs goes
    fs::path file;
    ~Unbind() {
      if (!file.empty()) RunSystemProgram({"umount", file.string()});
    }
  } bound;
  path_ = folder / "disks.vrx";
  if (files::ThisUser() == 0) {
    mounted.emplace(folder, "8m");
    if (!mounted->Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << mounted->Why();
    WriteBytes(path_, {});
    if (RunSystemProgram({"mount", "--bind", writable.string(), path_.string()}) != 0) {
      GTEST_SKIP() << "cannot bind a file onto another here";
    }
    bound.file = path_;
    ASSERT_EQ(RunSystemProgram({"mount", "-o", "remount,ro", folder.string()}), 0)
        << "cannot make the tmpfs read-only";
  } else {
    fs::copy_file(writable, path_);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  OpenFile(path_);
  ASSERT_EQ(Lines().size(), 4u);
  modal.Clear();
  modal.AnswerInput("0").AcknowledgeOkBoxes();

  form->Deletedisk2->Click();

  ASSERT_EQ(Boxes().size(), 1u);  // the reason, and no question
  EXPECT_TRUE(Has(Boxes()[0].text, Q(folder))) << Boxes()[0].text;
  EXPECT_EQ(Boxes()[0].flags, vcl::MB_ICONERROR);
  EXPECT_EQ(Rewrites(), 0u);
  EXPECT_TRUE(SameBytes(Container(), Letters("ABCD")));
  std::error_code ignored;  // the temporary folder goes whole
  fs::permissions(folder, fs::perms::owner_all, ignored);
}

// ----- A copy left by a change cut off -----

// Open names a copy that a change by the copy, cut off, left beside the container; the next
// change removes it.
TEST_F(DiskCommandTest, OpenNamesACopyLeftBesideAndTheNextChangeRemovesIt) {
  const fs::path copy = dir / "disks.vrx.new";
  WriteBytes(copy, Letters("AB"));
  modal.AcknowledgeOkBoxes();
  path_ = OpenContainer(Letters("ABCD"));

  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Soubor " + Q(copy) +
                                 U(" je neúplná kopie kontejneru, kterou zanechala přerušená "
                                   "změna; příští změna kontejneru ji odstraní. "));
  EXPECT_EQ(Boxes()[0].flags, vcl::MB_ICONWARNING);
  EXPECT_EQ(Lines().size(), 4u);
  modal.Clear();
  modal.AnswerInput("3");
  form->Deletedisk2->Click();
  EXPECT_TRUE(SameBytes(Container(), Letters("ABC")));
  EXPECT_FALSE(Exists(copy));
}

// ----- Move disk -----

struct MoveCase {
  const char* name;
  int selected;  // before the command; -1: no line
  const char* entered;
  const char* order;  // the container afterwards
  int selectedAfter;
};

const MoveCase kMoveCases[] = {
    {"NoLineSelectedMovesTheFirst", -1, "2", "BCAD", 2},
    {"LastToFirst", 3, "0", "DABC", 0},
    {"FirstToLast", 0, "3", "BCDA", 3},
    {"FirstBeyondTheEnd", 0, "9", "BCDA", -1},
    {"SecondToThird", 1, "2", "ACBD", 2},
    {"ThirdToSecond", 2, "1", "ACBD", 1},
    {"ToItsOwnPosition", 2, "2", "ABCD", 2},
};

class MoveDisk : public DiskCommandTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveDisk, DiskLandsAtTheEnteredPositionInOnePass) {
  const MoveCase& row = GetParam();
  OpenLetters();
  Select(row.selected);
  const Bytes slotImageBefore = SlotImage();
  modal.AnswerInput(row.entered);
  form->Moveup1->Click();

  ASSERT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Prompts()[0].value, std::to_string(row.selected < 0 ? 0 : row.selected).c_str());
  EXPECT_TRUE(SameBytes(Container(), Letters(row.order)));
  EXPECT_EQ(Lines().size(), 4u);
  EXPECT_EQ(Selected(), row.selectedAfter);
  EXPECT_EQ(Status(), kReady);
  EXPECT_TRUE(Boxes().empty());
  const bool moves = std::string(row.order) != "ABCD";
  EXPECT_EQ(Rewrites(), moves ? 1u : 0u);
  if (moves) {
    // The moved disk, header and all, is what the slot image holds afterwards.
    const int source = row.selected < 0 ? 0 : row.selected;
    EXPECT_TRUE(
        SameBytes(SlotImage(), Slice(Letters("ABCD"), vrx::SlotOffset(source), vrx::kSlotSize)));
  } else {
    EXPECT_TRUE(SameBytes(SlotImage(), slotImageBefore));
  }
  EXPECT_FALSE(Exists(path_.string() + ".new"));
}

INSTANTIATE_TEST_SUITE_P(Move, MoveDisk, ::testing::ValuesIn(kMoveCases), RowName());

// A card with no room for the copy.
TEST_F(DiskCommandTest, MoveWhoseCopyFailsLeavesTheContainer) {
  const testing_support::Tmpfs card(dir / "card", "6m");
  if (!card.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << card.Why();
  path_ = OpenContainer(Letters("ABCD"), "card/disks.vrx");
  const std::string copy = path_.string() + ".new";
  Select(0);
  const std::vector<std::string> lines = Lines();
  modal.Clear();
  modal.AnswerInput("3").AnswerMessageBox(vcl::IDOK);
  form->Moveup1->Click();

  EXPECT_TRUE(SameBytes(Container(), Letters("ABCD")));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, U("Na disku není dost místa pro soubor ") + copy + ". ");
  EXPECT_EQ(Boxes()[0].caption, U("Chyba ukládání VRX"));
  EXPECT_EQ(Boxes()[0].flags, vcl::MB_ICONERROR);
  EXPECT_FALSE(Exists(copy));
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(Status(), kReady);
}

// A source that is not a whole virtual disk of the container is refused, not filled up with
// whatever the working buffer held.
struct IncompleteCase {
  const char* name;
  std::size_t partial;  // bytes behind two whole disks; 0: a file of `shortFile` bytes alone
  std::size_t shortFile;
  int source;
  const char* entered;
};

const IncompleteCase kIncompleteCases[] = {
    {"PartialLastDisk", 2'000, 0, 2, "0"},
    {"PartialLastDiskBeyondTheEnd", 866'000, 0, 2, "7"},
    {"FileShorterThanAProbe", 0, 700, 0, "1"},
    {"FileShorterThanADisk", 0, 5'000, 0, "3"},
};

class MoveIncomplete : public DiskCommandTest,
                       public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(MoveIncomplete, IsRefusedAndChangesNothing) {
  const IncompleteCase& row = GetParam();
  const Bytes container = row.partial > 0 ? Cat({SlotA(), SlotB(), Slice(SlotC(), 0, row.partial)})
                                          : Slice(SlotD(), 0, row.shortFile);
  path_ = OpenContainer(container);
  ASSERT_EQ(Lines().size(), static_cast<std::size_t>(row.source + 1));
  Select(row.source);
  modal.AnswerInput(row.entered).AnswerMessageBox(vcl::IDOK);
  form->Moveup1->Click();

  EXPECT_TRUE(SameBytes(Container(), container));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, U("Virtuální disketa ") + std::to_string(row.source).c_str() +
                                 U(" není v kontejneru celá, a proto ji nelze přesunout. "));
  EXPECT_EQ(Boxes()[0].caption, U("Chyba přesunu"));
  EXPECT_EQ(Boxes()[0].flags, vcl::MB_ICONERROR);
  EXPECT_FALSE(Exists(path_.string() + ".new"));
  EXPECT_EQ(Status(), kReady);
}

INSTANTIATE_TEST_SUITE_P(Move, MoveIncomplete, ::testing::ValuesIn(kIncompleteCases), RowName());

// A container that cannot be opened is reported once, by the load; nothing is moved.
TEST_F(DiskCommandTest, MoveOfAContainerGoneIsReportedOnce) {
  OpenLetters();
  fs::remove(path_);
  Select(1);
  modal.AnswerInput("3").AnswerMessageBox(vcl::IDOK);
  form->Moveup1->Click();

  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Soubor " + Q(path_) + U(" se nepodařilo otevřít. "));
  EXPECT_EQ(Boxes()[0].caption, U("Chyba načítání VRX"));
  EXPECT_FALSE(Exists(path_));
  EXPECT_FALSE(Exists(path_.string() + ".new"));
  EXPECT_EQ(Status(), kReady);
}

// ----- A rewrite cancelled from its progress dialog -----

struct CancelCase {
  const char* name;
  int updatesAllowed;  // progress updates answered before the cancel
};

// Forty-five disks: the copy of a deletion at 1 is reported after the first disk and after
// each of the two blocks of the rest, so a cancel can fall on each, the last one included.
const CancelCase kCancelCases[] = {
    {"AtTheFirstUpdate", 0},
    {"InTheMiddle", 1},
    {"AtTheLastUpdate", 2},
};

class CancelledRewrite : public CommandTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledRewrite, LeavesTheContainerAndListsItAgain) {
  const CancelCase& row = GetParam();
  constexpr int kDisks = 45;
  const Bytes first = SlotA(), last = SlotD();
  const fs::path path = SparseContainer(kDisks, {{0, first}, {kDisks - 1, last}});
  Bytes expected(vrx::SlotOffset(kDisks), 0);
  std::copy(first.begin(), first.end(), expected.begin());
  std::copy(last.begin(), last.end(), expected.begin() + vrx::SlotOffset(kDisks - 1));
  ASSERT_TRUE(SameBytes(testing_support::ReadBytes(path), expected));
  const std::vector<std::string> lines = Lines();
  Select(5);
  modal.Clear();

  modal.CancelProgressAfter(row.updatesAllowed);
  modal.AnswerInput("1");  // an unknown disk: no question
  form->Deletedisk2->Click();

  const std::vector<vcl::ScriptedRequest> progress = modal.RequestsOf(Kind::Progress);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_TRUE(progress[0].cancelled);
  EXPECT_EQ(progress[0].updates, row.updatesAllowed + 1);
  // It says what is written; the status line keeps the command's own text meanwhile.
  EXPECT_EQ(progress[0].caption, "Writing sparse.vrx");
  EXPECT_EQ(progress[0].text, "Writing " + Q(path) + "...\nCancel leaves the container as it was.");
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path), expected));
  EXPECT_FALSE(Exists(path.string() + ".new"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(Selected(), -1);  // listed again: the selection went with the old list
  EXPECT_EQ(Status(), kReady);
}

INSTANTIATE_TEST_SUITE_P(Progress, CancelledRewrite, ::testing::ValuesIn(kCancelCases), RowName());

// Without a cancel the same deletion goes through, its progress reported up to the end.
class RewriteProgress : public CommandTest {};

TEST_F(RewriteProgress, UncancelledRunsToTheEnd) {
  constexpr int kDisks = 45;
  const Bytes last = SlotD();
  const fs::path path = SparseContainer(kDisks, {{kDisks - 1, last}});
  modal.Clear();
  modal.AnswerInput("1");
  form->Deletedisk2->Click();

  const std::vector<vcl::ScriptedRequest> progress = modal.RequestsOf(Kind::Progress);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_FALSE(progress[0].cancelled);
  EXPECT_GE(progress[0].updates, 2);  // between blocks, and once at the end
  EXPECT_EQ(progress[0].lastDone, vrx::SlotOffset(kDisks - 1));
  EXPECT_EQ(progress[0].lastTotal, vrx::SlotOffset(kDisks - 1));
  Bytes expected(vrx::SlotOffset(kDisks - 1), 0);
  std::copy(last.begin(), last.end(), expected.begin() + vrx::SlotOffset(kDisks - 2));
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path), expected));
  EXPECT_EQ(Lines().size(), static_cast<std::size_t>(kDisks - 1));
  EXPECT_EQ(Status(), kReady);
}

}  // namespace
}  // namespace window_test
