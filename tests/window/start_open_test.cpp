// The window as start-up leaves it, its form settings, and Open: listing, proposals, cancel and
// files that cannot be read.
#include <string>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/testing/user_input.h"
#include "tests/window/command_test.h"

namespace window_test {
namespace {

using namespace testing_support;
using window_test::PrintTo;

// The line of a virtual disk that holds nothing recognised.
std::string UnknownLine(int position) {
  // Pads the number on the left to six places: 4 becomes five blanks and "4". A position of more
  // than six digits must not come here, as 6 - number.size() is unsigned and would wrap to a huge
  // count.
  std::string number = std::to_string(position);
  number.insert(0, 6 - number.size(), ' ');
  return " " + number + "  " + std::string(10, ' ') + "  " + "< unknown disk - need format? > " +
         "  " + "  x  " + "  [ ]  " + " ";
}

// The header and the image get the same name, and the list shows both. With true as the last
// argument no mark is expected at the end of the line; GamesD40Slot passes false and is expected
// with "SS".
Bytes DemoD80Slot() {
  return MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true));
}

Bytes GamesD40Slot() {
  return MakeSlot(MakeStampedHeader("GAMES"), MakeSdosImage("GAMES", 40, 9, false));
}

// The header is given empty, so the image alone supplies a name. The list is expected to show it
// in the first name column, with [?] where the stamped disks have [0].
Bytes NoNameFat12Slot() {
  return MakeSlot({}, MakeFat12Image("NO NAME"));
}

class StartTest : public CommandTest {};

// Start-up leaves "Ready" in the status line, although ReadyText already holds kReady; a cancelled
// Open, for one, puts that second text there. A later check for "Ready" therefore means that
// nothing has set the line since.
TEST_F(StartTest, FieldsAndStateAfterCreation) {
  EXPECT_EQ(Status(), "Ready");
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Selected(), -1);
  EXPECT_FALSE(form->Image1->Enabled());
  EXPECT_FALSE(form->Imoprtrewrite1->Checked());

  const std::string appDir = FolderText(ProgramFile().parent_path());
  EXPECT_EQ(form->AppDir, appDir);
  EXPECT_EQ(form->ImportDir, appDir);
  EXPECT_EQ(form->OpenDir, appDir);
  EXPECT_EQ(form->ImportFileName, "");
  EXPECT_EQ(form->ContainerFileName, "");
  EXPECT_EQ(form->ContainerPath, "");
  EXPECT_EQ(form->ExportPath, "");
  EXPECT_EQ(form->UnknownDiskText, "< unknown disk - need format? > ");
  EXPECT_EQ(form->ReadyText, kReady);
  EXPECT_EQ(form->DataSize, 866'304);
  EXPECT_EQ(form->LoadResult, 0);
  EXPECT_EQ(form->DiskCount, 0);
  EXPECT_NE(form->DiskBuffer, nullptr);
  EXPECT_TRUE(modal.Requests().empty());  // creation shows nothing
}

// Each row is checked against the component tree (Items, Children) and against MenuBarShown, the
// menu as the user gets it. A caption or shortcut that is right in the component but does not
// reach the shown menu still fails.
TEST_F(StartTest, FormAsDesigned) {
  EXPECT_EQ(form->Caption(), "Vrek Tools (v0.x development!)");
  EXPECT_EQ(form->CaptionW(), u"Vrek Tools (v0.x development!)");  // the title bar's

  // The menu bar, and every item with its caption as shown, its shortcut and its place.
  struct ItemRow {
    vcl::TMenuItem* item;
    const char* caption;
    vcl::TShortCut shortcut;
  };
  // The File menu's own item, then those a user looks for there.
  const std::vector<ItemRow> file = {{form->Open1, "Open", 'O' | vcl::scCtrl},
                                     {form->Newcontainer1, "New container\x85", vcl::scNone},
                                     {form->N3, "-", vcl::scNone},
                                     {form->Find1, "Find\x85", 'F' | vcl::scCtrl},
                                     {form->Findnext1, "Find next", vcl::VK_F3},
                                     {form->N4, "-", vcl::scNone},
                                     {form->Quit1, "Quit", 'Q' | vcl::scCtrl}};
  // Held in a variable because the row for FormatFloppy1 keeps only c_str(); a temporary would be
  // gone before the loop reads it. In Windows-1250 the ellipsis is the single byte 0x85, which the
  // File menu's literals spell as an escape.
  const std::string formatCaption = text::Cp1250("  Format as PC floppy…");
  const std::vector<ItemRow> image = {
      {form->Createnewdisk1, "  Create empty disk", 'N' | vcl::scCtrl},
      {form->Deletedisk2, "  Delete disk", vcl::VK_DELETE | vcl::scShift},
      {form->N1, "-", vcl::scNone},
      {form->Imoprtrewrite1, "  Import means rewrite", vcl::scNone},
      {form->MenuImportD80, "  Import D40/80 image", 'I' | vcl::scCtrl},
      {form->ExportD4080file1, "  Export D40/80 image", 'E' | vcl::scCtrl},
      {form->N2, "-", vcl::scNone},
      {form->Moveup1, "  Move disk", 'M' | vcl::scCtrl},
      {form->FormatFloppy1, formatCaption.c_str(), vcl::scNone},
  };
  const std::vector<ItemRow> help = {{form->About1, "About", vcl::VK_F1}};
  // Keeps the addresses of the three tables, in the order of menuCaptions and of the bar, since
  // one index m walks all of them.
  const std::vector<std::pair<vcl::TMenuItem*, const std::vector<ItemRow>*>> menus = {
      {form->File1, &file}, {form->Image1, &image}, {form->Help1, &help}};

  const std::vector<vcl::testing::ShownItem> bar = vcl::testing::MenuBarShown(*form);
  ASSERT_EQ(bar.size(), 3u);
  ASSERT_EQ(form->MainMenu1->Items().size(), 3u);
  const char* const menuCaptions[] = {"File", "Image", "Help"};
  for (std::size_t m = 0; m < 3; ++m) {
    SCOPED_TRACE(menuCaptions[m]);
    vcl::TMenuItem* menu = menus[m].first;
    const std::vector<ItemRow>& rows = *menus[m].second;
    EXPECT_EQ(bar[m].caption, menuCaptions[m]);
    EXPECT_EQ(form->MainMenu1->Items()[m], menu);
    const std::vector<vcl::testing::ShownItem>& shown = bar[m].items;
    // Separators count as rows: File needs 7, Image 9 and Help 1. A different count ends the test
    // here, before an index can run past the shorter list.
    ASSERT_EQ(shown.size(), rows.size());
    ASSERT_EQ(menu->Children().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].caption);
      EXPECT_EQ(menu->Children()[i], rows[i].item);
      EXPECT_EQ(rows[i].item->Caption(), rows[i].caption);
      EXPECT_EQ(shown[i].caption, rows[i].caption);  // "-" for a separator
      EXPECT_EQ(rows[i].item->ShortCut(), rows[i].shortcut);
      EXPECT_EQ(shown[i].shortcut, rows[i].shortcut);
    }
  }
  // Index 3 counts the separator: create is 0, delete 1, N1 2. An item inserted above shifts it.
  EXPECT_TRUE(bar[1].items[3].checkable);  // "  Import means rewrite"

  // Laid out as designed once shown: the list and the status line fill the area below the
  // menu bar, 694 x 455.
  ShowAndActivate();
  EXPECT_EQ(form->ClientWidth(), 694);
  EXPECT_EQ(form->ClientHeight(), 455);
  // The last number is the bottom edge, and the status line takes the rest: 436 + 19 = 455.
  EXPECT_EQ(form->ListBox1->BoundsRect(), (vcl::TRect{0, 2, 694, 436}));
  EXPECT_EQ(form->StatusBar1->BoundsRect().Height(), 19);
  EXPECT_EQ(form->StatusBar1->BoundsRect().Width(), 694);
  // The columns of a line are aligned with blanks alone, which works only while all characters
  // have the same width.
  EXPECT_TRUE(form->ListBox1->Font().fixedPitch);
  EXPECT_FALSE(form->ListBox3->Showing());
}

// A click on the item and its shortcut are two ways to a command, so both are tried. No answer is
// queued, as no dialog may be asked for.
TEST_F(StartTest, ImageMenuDoesNothingUntilAContainerIsListed) {
  ShowAndActivate();
  for (vcl::TMenuItem* item : {form->Createnewdisk1, form->Deletedisk2, form->Imoprtrewrite1,
                               form->MenuImportD80, form->ExportD4080file1, form->Moveup1}) {
    SCOPED_TRACE(item->Caption());
    item->Click();
  }
  // Five keys for six items: "  Import means rewrite" has no shortcut, so only its click is tried.
  for (const vcl::TShortCut key : {'N' | vcl::scCtrl, vcl::VK_DELETE | vcl::scShift,
                                   'I' | vcl::scCtrl, 'E' | vcl::scCtrl, 'M' | vcl::scCtrl}) {
    Press(static_cast<vcl::TShortCut>(key));
  }

  EXPECT_TRUE(modal.Requests().empty());
  // Still the start-up text and not kReady, so none of the attempts has set the line.
  EXPECT_EQ(Status(), "Ready");
  EXPECT_FALSE(form->Imoprtrewrite1->Checked());
}

TEST_F(StartTest, F1ShowsAboutAndCtrlOShowsTheOpenDialog) {
  ShowAndActivate();
  // The answer is queued before the key press, because the box is asked for and answered while
  // Press is still running.
  modal.AnswerMessageBox(vcl::IDOK);
  Press(vcl::VK_F1);
  ASSERT_EQ(modal.Requests().size(), 1u);
  EXPECT_EQ(modal.Last().kind, Kind::MessageBox);
  EXPECT_EQ(modal.Last().text, "Yes. It works! (BUT BE CAREFUL :)");
  EXPECT_EQ(modal.Last().caption, "About");
  EXPECT_EQ(modal.Last().flags, vcl::MB_ICONWARNING);
  EXPECT_EQ(Status(), "Ready");  // About leaves the status line alone

  modal.CancelFile();
  Press('O' | vcl::scCtrl);
  ASSERT_EQ(modal.Requests().size(), 2u);
  const vcl::ScriptedRequest& open = modal.Last();
  EXPECT_EQ(open.kind, Kind::FileDialog);
  EXPECT_FALSE(open.save);
  // Six choices, each its own mask, the first meaning every file (also those without a dot).
  const std::vector<vcl::FileFilter> filters = {{u"*.*", {u"*.*"}},     {u"*.d80", {u"*.d80"}},
                                                {u"*.d40", {u"*.d40"}}, {u"*.img", {u"*.img"}},
                                                {u"*.raw", {u"*.raw"}}, {u"*.vrx", {u"*.vrx"}}};
  EXPECT_EQ(open.filters, filters);
  EXPECT_TRUE(open.fileMustExist);
  EXPECT_TRUE(open.showHidden);
  EXPECT_FALSE(open.overwritePrompt);
  EXPECT_EQ(Status(), kReady);
}

class OpenTest : public CommandTest {};

TEST_F(OpenTest, ListsEveryVirtualDiskOfTheContainer) {
  // Positions count from 0, so 1'234 is the last of 1'235. Only four are given contents; the
  // others are expected to read as unknown, just like the blank slot at 0.
  const fs::path path = SparseContainer(
      1'235,
      {{0, MakeBlankSlot()}, {3, NoNameFat12Slot()}, {12, DemoD80Slot()}, {1'234, GamesD40Slot()}});

  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1'235u);
  EXPECT_EQ(lines[0], "      0              < unknown disk - need format? >     x    [ ]   ");
  EXPECT_EQ(lines[3], "      3  NO NAME                                       80x09  [?]  FAT12");
  EXPECT_EQ(lines[12], "     12  DEMO        DEMO                              80x09  [0]   ");
  EXPECT_EQ(lines[1'234], "   1234  GAMES       GAMES                             40x09  [0]  SS");
  // Mostly neighbours of filled positions: 2 and 4 enclose 3, 11 and 13 enclose 12, 1'233 comes
  // before the last. Text carried over from one disk's line to the next would show here.
  for (int i : {1, 2, 4, 11, 13, 1'233})
    EXPECT_EQ(lines[static_cast<std::size_t>(i)], UnknownLine(i));

  EXPECT_EQ(form->DiskCount, 1'235);
  EXPECT_EQ(form->ContainerPath, path.string());
  EXPECT_EQ(form->ContainerFileName, "sparse.vrx");
  EXPECT_EQ(form->OpenDir, FolderText(dir.Path()));
  EXPECT_TRUE(form->Image1->Enabled());
  EXPECT_TRUE(vcl::testing::MenuBarShown(*form).at(1).items.at(0).enabled);
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(Status(), kReady);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(OpenTest, ProposesTheLastContainerAndReplacesTheList) {
  fs::create_directory(dir / "other");
  const fs::path first = dir / "first.vrx";
  // The folder differs as well as the name, so a proposal that follows only one of the two is
  // caught.
  const fs::path second = dir / "other" / "second.vrx";
  WriteBytes(first, Cat({DemoD80Slot(), NoNameFat12Slot(), MakeBlankSlot()}));
  // One disk against three in the first container, so lines left over from the earlier list would
  // be noticed.
  WriteBytes(second, NoNameFat12Slot());

  OpenFile(first);
  ASSERT_EQ(Lines().size(), 3u);
  Select(2);
  OpenFile(second);
  // What the second Open left as a proposal can be seen only in the next dialog, so a third one is
  // shown and cancelled.
  modal.CancelFile();
  form->Open1->Click();

  const std::vector<vcl::ScriptedRequest> dialogs = FileDialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  const std::string appDir = form->AppDir;
  EXPECT_EQ(dialogs[0].fileName, "");  // the first Open: no name, in the program's folder
  EXPECT_EQ(dialogs[0].initialDir, appDir);
  EXPECT_EQ(dialogs[1].fileName, "first.vrx");
  EXPECT_EQ(dialogs[1].initialDir, FolderText(dir.Path()));
  EXPECT_EQ(dialogs[2].fileName, "second.vrx");
  EXPECT_EQ(dialogs[2].initialDir, FolderText(dir / "other"));

  EXPECT_EQ(Lines(),
            std::vector<std::string>{
                "      0  NO NAME                                       80x09  [?]  FAT12"});
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(form->ContainerPath, second.string());
  EXPECT_TRUE(form->Image1->Enabled());
  EXPECT_EQ(Status(), kReady);
}

// A file far longer than any container (a sparse terabyte): the window lists the positions a
// command can reach and says that it stopped there.
TEST_F(OpenTest, FileLongerThanTheLargestContainerIsListedToTheLastPosition) {
  const fs::path path = dir / "huge.vrx";
  testing_support::MakeSparseFile(path, std::uint64_t{1} << 40);
  modal.AnswerFile(Q(path)).AnswerMessageBox(vcl::IDOK);
  form->Open1->Click();
  // The listing may still be running when Click returns, so the lines are read only after this
  // wait.
  form->WaitForListing();

  ASSERT_EQ(Lines().size(), static_cast<std::size_t>(vrx::kMaxDisks));
  EXPECT_EQ(Lines().back(), "   4953              < unknown disk - need format? >     x    [ ]   ");
  const auto boxes = modal.RequestsOf(Kind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, U("Chyba načítání VRX"));
  EXPECT_EQ(boxes[0].text, "Soubor " + Q(path) +
                               U(" je delší než největší možný kontejner (4954 virtuálních "
                                 "disket), a proto je vypsáno jen prvních 4954 disket. "));
  EXPECT_TRUE(form->Image1->Enabled());
  EXPECT_EQ(Status(), kReady);
}

// Cancelling Open, before and after a container was listed.
class OpenCancel : public CommandTest, public ::testing::WithParamInterface<bool> {};

// With false nothing was opened, and the values saved below are those of start-up; with true two
// disks are listed and the second is selected. Cancel has to leave either state as it is.
TEST_P(OpenCancel, ChangesNothingButTheStatusLine) {
  const bool afterContainer = GetParam();
  if (afterContainer) {
    OpenContainer(Cat({DemoD80Slot(), MakeBlankSlot()}));
    Select(1);
  }
  // A text the window does not put there by itself, so kReady at the end shows that Cancel wrote
  // it.
  form->StatusBar1->SetSimpleText("something else");
  const std::vector<std::string> lines = Lines();
  const std::string path = form->ContainerPath, name = form->ContainerFileName,
                    openDir = form->OpenDir;

  modal.CancelFile();
  form->Open1->Click();

  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(Selected(), afterContainer ? 1 : -1);
  EXPECT_EQ(form->ContainerPath, path);
  EXPECT_EQ(form->ContainerFileName, name);
  EXPECT_EQ(form->OpenDir, openDir);
  EXPECT_EQ(form->Image1->Enabled(), afterContainer);
  EXPECT_EQ(Status(), kReady);
}

INSTANTIATE_TEST_SUITE_P(Open, OpenCancel, ::testing::Bool(), [](const auto& row) {
  return row.param ? "AfterAContainer" : "BeforeAnyContainer";
});

// A chosen file that cannot be read as a container: a folder, or a file gone meanwhile.
struct UnreadableCase {
  const char* name;
  bool folder;
  bool containerBefore;
};

class OpenUnreadable : public CommandTest, public ::testing::WithParamInterface<UnreadableCase> {};

// After the failure the path, the file name and OpenDir already belong to the chosen file, while
// the lines, DiskCount and the Image menu still belong to what was there before: 2 disks and an
// enabled menu with a container, 0 and a disabled menu without.
TEST_P(OpenUnreadable, ReportsThePathAndKeepsTheList) {
  const UnreadableCase& row = GetParam();
  if (row.containerBefore) OpenContainer(Cat({DemoD80Slot(), MakeBlankSlot()}));
  const std::vector<std::string> lines = Lines();
  const fs::path chosen = dir / (row.folder ? "folder.vrx" : "gone.vrx");
  if (row.folder) fs::create_directory(chosen);
  const std::string message = "Soubor " + Q(chosen) + U(" se nepodařilo otevřít. ");
  modal.Clear();

  modal.AnswerFile(Q(chosen)).AnswerMessageBox(vcl::IDOK);
  form->Open1->Click();

  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, message);
  EXPECT_EQ(Boxes()[0].caption, U("Chyba načítání VRX"));
  EXPECT_EQ(Boxes()[0].flags, vcl::MB_ICONERROR);
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(form->Image1->Enabled(), row.containerBefore);
  EXPECT_EQ(form->DiskCount, row.containerBefore ? 2 : 0);
  EXPECT_EQ(form->ContainerPath, chosen.string());
  EXPECT_EQ(form->ContainerFileName, chosen.filename().string());
  EXPECT_EQ(form->OpenDir, FolderText(dir.Path()));
  EXPECT_EQ(Status(), kReady);

  // The next command works on the chosen path and says so; nothing appears there.
  if (!row.containerBefore) return;
  // The command asks for an input first and then reports the failure, so both answers are queued
  // in that order.
  modal.AnswerInput("0").AnswerMessageBox(vcl::IDOK);
  form->Createnewdisk1->Click();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text, message);
  EXPECT_EQ(Boxes()[1].caption, U("Chyba načítání VRX"));
  EXPECT_EQ(Lines(), lines);
  // The attempt to change the path has to leave it as it was: the folder stays a folder, and the
  // missing file is not created.
  if (row.folder) {
    EXPECT_TRUE(fs::is_directory(chosen));
  } else {
    EXPECT_FALSE(Exists(chosen));
  }
  EXPECT_FALSE(Exists(chosen.string() + ".new"));
  EXPECT_EQ(Status(), kReady);
}

// The rows are the four combinations of folder or missing file, with and without a container
// listed before.
const UnreadableCase kUnreadableCases[] = {
    {"FolderFirst", true, false},
    {"FolderAfterAContainer", true, true},
    {"MissingFileFirst", false, false},
    {"MissingFileAfterAContainer", false, true},
};

INSTANTIATE_TEST_SUITE_P(Open, OpenUnreadable, ::testing::ValuesIn(kUnreadableCases), RowName());

}  // namespace
}  // namespace window_test
