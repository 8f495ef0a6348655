// The window that lists behind its user: commands and find wait for the whole listing, the
// panel beside the status line, the list brought up to date after a change with its scroll
// position kept, another program's changes listed again with the selection kept, and the File
// menu's own items.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "actions/listing.h"
#include "app/find_bar.h"
#include "platform/vcl/shellctrls.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/testing/user_input.h"
#include "tests/cli/vrx_runner.h"
#include "tests/window/command_test.h"

namespace window_test {
namespace {

using testing_support::PrintTo;
using testing_support::MakeBlankSlot;
using testing_support::MakeSdosImage;
using testing_support::MakeSlot;
using testing_support::MakeStampedHeader;
using testing_support::ReadBytes;
using testing_support::SameBytes;
using testing_support::WriteBytes;

Bytes NamedSlot(const std::string& name) {
  return MakeSlot(MakeStampedHeader(name), MakeSdosImage(name, 80, 9, true));
}

class ListBehindTest : public CommandTest {
 protected:
  std::string Panel() const { return vcl::WideToUtf8(form->StatusBar1->PanelText()); }

  // The lines a fresh scan of `path` gives: the list the window must show.
  std::vector<std::string> FreshLines(const fs::path& path) {
    Bytes buffer(vrx::kBufferSize);
    std::vector<std::string> lines;
    for (const auto& disk :
         actions::ListDisks(path, vrx::BufferSpan(buffer.data(), buffer.size())).disks) {
      lines.push_back(disk.line);
    }
    return lines;
  }

  // Lets the window's thread take what comes until `done` holds, or 20 s have gone (a watch
  // that tells nothing fails the test, never hangs it).
  template <typename Done>
  static bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      vcl::Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

// A command and a find asked for right after Open act on the whole listing, however far the
// lines behind the window have come: the last disk of 1,500 is there for them.
TEST_F(ListBehindTest, CommandsAndFindWaitForTheWholeListing) {
  const fs::path path = SparseContainer(1500, {{1499, NamedSlot("POSLEDNI")}}, false);
  modal.AnswerFile(Q(path));
  form->Open1->Click();
  if (form->ListingBehind()) {
    EXPECT_TRUE(Has(Panel(), "Reading the container: ")) << Panel();
    EXPECT_TRUE(Has(Panel(), " of 1,500 disks")) << Panel();
  }
  EXPECT_EQ(Status(), "Ready to work my lord  :)");  // the status line's own text stays

  const fs::path exported = dir / "last.d80";
  modal.AnswerInput("1499").AnswerFile(Q(exported));
  form->ExportD4080file1->Click();
  EXPECT_FALSE(form->ListingBehind());
  ASSERT_EQ(Lines().size(), 1500u);
  EXPECT_EQ(Selected(), 1499);
  const Bytes image = MakeSdosImage("POSLEDNI", 80, 9, true);  // an export is the image's size
  EXPECT_TRUE(SameBytes(ReadBytes(exported), image));
  EXPECT_EQ(Panel(), "1,500 disks, 3,454 free slots");

  // Opened anew: find selects the last line as soon as it can be searched.
  modal.AnswerFile(Q(path));
  form->Open1->Click();
  form->FindBar1->Field()->SetText(u"POSLEDNI");
  form->FindBar1->FindNext();
  EXPECT_FALSE(form->ListingBehind());
  ASSERT_TRUE(PumpUntil([&] { return !form->FindBar1->Searching(); }));
  EXPECT_EQ(Selected(), 1499);
}

// Opening another container while the lines of one still come stops that listing: only the
// new container's lines are shown, and closing the window while it lists ends its thread.
TEST_F(ListBehindTest, OpeningAnotherContainerStopsTheListing) {
  const fs::path big = SparseContainer(4954, {}, false, "big.vrx");
  const fs::path small = dir / "small.vrx";
  WriteBytes(small, testing_support::Cat({NamedSlot("JEDNA"), NamedSlot("DVA")}));
  modal.AnswerFile(Q(big));
  form->Open1->Click();
  OpenFile(small);
  EXPECT_EQ(Lines(), FreshLines(small));
  EXPECT_EQ(Panel(), "2 disks, 4,952 free slots");

  modal.AnswerFile(Q(big));
  form->Open1->Click();  // the fixture's TearDown destroys the window while it may still list
}

struct NoteRow {
  const char* name;
  vcl::TMenuItem* TForm1::*command;
  std::string position;
  bool confirms;     // a question comes first
  std::string note;  // what the panel says before the counts
  int disksAfter;
};

// Delete and Export at a position with no disk do nothing, and the panel says so; Create and
// Move past the end say where the disk went. The status line stays as it always was.
class PanelNotes : public ListBehindTest, public ::testing::WithParamInterface<NoteRow> {};

TEST_P(PanelNotes, SayWhatTheCommandDidAtThePosition) {
  const NoteRow& row = GetParam();
  const fs::path path = dir / "three.vrx";
  WriteBytes(path, testing_support::Cat({NamedSlot("A"), NamedSlot("B"), NamedSlot("C")}));
  OpenFile(path);
  EXPECT_EQ(Panel(), "3 disks, 4,951 free slots");
  modal.AcknowledgeOkBoxes();
  modal.AnswerInput(row.position);
  Select(0);
  (form->*row.command)->Click();
  const int free = vrx::kMaxDisks - row.disksAfter;
  EXPECT_EQ(Panel(), row.note + " \u2014 " + std::to_string(row.disksAfter) + " disks, " +
                         std::to_string(free / 1000) + "," + std::to_string(free % 1000) +
                         " free slots");
  EXPECT_EQ(Status(), "Ready to work my lord  :)");
  EXPECT_EQ(Lines(), FreshLines(path));
}

const NoteRow kNoteRows[] = {
    {"DeleteAtNoDisk", &TForm1::Deletedisk2, "500", false, "no disk at 500", 3},
    {"ExportAtNoDisk", &TForm1::ExportD4080file1, "7", false, "no disk at 7", 3},
    {"CreatePastTheEnd", &TForm1::Createnewdisk1, "9", false, "appended at 3", 4},
    {"MovePastTheEnd", &TForm1::Moveup1, "40", false, "appended at 2", 3},
};

INSTANTIATE_TEST_SUITE_P(Positions, PanelNotes, ::testing::ValuesIn(kNoteRows), RowName());

TEST_F(ListBehindTest, PanelShowsTheImportSwitch) {
  OpenContainer(testing_support::Cat({NamedSlot("A")}));
  EXPECT_EQ(Panel(), "1 disk, 4,953 free slots");
  form->Imoprtrewrite1->Click();
  EXPECT_EQ(Panel(), "1 disk, 4,953 free slots; Import means rewrite");
  form->Imoprtrewrite1->Click();
  EXPECT_EQ(Panel(), "1 disk, 4,953 free slots");
}

// After a change the list is the container's, line for line, the first line in view where it
// was; a change that shifts the disks behind it and one in place alike.
TEST_F(ListBehindTest, ChangeKeepsTheScrollPositionAndListsTheNewContainer) {
  std::vector<PlacedSlot> slots;
  for (int i = 0; i < 300; i += 7) slots.push_back({i, NamedSlot("D" + std::to_string(i))});
  const fs::path path = SparseContainer(300, slots);
  ASSERT_EQ(Lines().size(), 300u);
  form->ListBox1->SetTopIndex(150);
  const int top = form->ListBox1->TopIndex();
  ASSERT_GT(top, 100);  // the list is scrolled far from its top

  modal.AnswerInput("160");
  form->Createnewdisk1->Click();
  EXPECT_EQ(Lines(), FreshLines(path));
  EXPECT_EQ(Selected(), 160);
  EXPECT_EQ(form->ListBox1->TopIndex(), top);

  modal.AnswerInput("162").AnswerMessageBox(vcl::IDYES);  // D161, one further on
  form->Deletedisk2->Click();
  EXPECT_EQ(Lines(), FreshLines(path));
  EXPECT_EQ(Selected(), -1);  // Delete selects no line
  EXPECT_EQ(form->ListBox1->TopIndex(), top);

  // The next change is decided on the listing carried over: it is the container's own.
  modal.AnswerInput("154").AnswerMessageBox(vcl::IDYES);
  form->Deletedisk2->Click();
  EXPECT_EQ(Lines(), FreshLines(path));
  EXPECT_EQ(Boxes().size(), 2u) << "two questions, and no refusal";
}

// The find's cache holds for the listing's life and goes with it.
TEST_F(ListBehindTest, FindCacheIsForgottenWithTheListing) {
  OpenContainer(testing_support::Cat({NamedSlot("A"), NamedSlot("B")}));
  form->FindBar1->Field()->SetText(u"B");
  form->FindBar1->FindNext();
  ASSERT_TRUE(PumpUntil([&] { return !form->FindBar1->Searching(); }));
  EXPECT_EQ(Selected(), 1);
  EXPECT_GT(form->FindBar1->CachedBytes(), 0u);
  modal.AnswerInput("0");
  form->Createnewdisk1->Click();
  EXPECT_EQ(form->FindBar1->CachedBytes(), 0u);
}

// Another program deletes disk 0: the window lists the container again by itself, keeps the
// selection on the same position, and a find then selects the line of the new listing.
TEST_F(ListBehindTest, OutsideChangeIsListedAgainWithTheSelectionKept) {
  const fs::path path = dir / "five.vrx";
  WriteBytes(path, testing_support::Cat({NamedSlot("DOPIS"), NamedSlot("HRY"), NamedSlot("DOOM"),
                                         NamedSlot("TEXTY"), NamedSlot("NOTY")}));
  OpenFile(path);
  Select(3);
  const std::vector<std::string> before = Lines();
  const cli_test::Outcome deleted = cli_test::RunVrx({"delete", path.string(), "0", "--yes"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  ASSERT_TRUE(PumpUntil([&] { return Lines() != before && !form->ListingBehind(); }))
      << "the watch told nothing";
  EXPECT_EQ(Lines(), FreshLines(path));
  EXPECT_EQ(Selected(), 3);

  Select(-1);
  form->FindBar1->Field()->SetText(u"DOOM");
  form->FindBar1->FindNext();
  ASSERT_TRUE(PumpUntil([&] { return !form->FindBar1->Searching(); }));
  EXPECT_EQ(Selected(), 1);
}

// Where no watch tells (it is off here), the window looks when it is activated.
TEST_F(ListBehindTest, ActivationFindsAnOutsideChange) {
  const fs::path path = dir / "two.vrx";
  WriteBytes(path, testing_support::Cat({NamedSlot("A"), NamedSlot("B")}));
  OpenFile(path);
  form->ContainerWatch->SetFile({});
  Select(1);
  WriteBytes(path, testing_support::Cat({NamedSlot("A"), NamedSlot("B"), NamedSlot("C")}));
  ASSERT_TRUE(AsHandler([&] { form->OnActivate(form); }));
  ASSERT_TRUE(PumpUntil([&] { return !form->ListingBehind(); }));
  EXPECT_EQ(Lines(), FreshLines(path));
  EXPECT_EQ(Selected(), 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ListBehindTest, NewContainerIsAnEmptyFileNeverOneThatIsThere) {
  const fs::path made = dir / "nova.vrx";
  modal.AnswerFile(Q(made));
  form->Newcontainer1->Click();
  ASSERT_TRUE(fs::is_regular_file(made));
  EXPECT_EQ(fs::file_size(made), 0u);
  form->WaitForListing();
  EXPECT_EQ(form->ContainerPath, made.string());
  EXPECT_EQ(Lines(), FreshLines(made));
  EXPECT_EQ(Panel(), "0 disks, 4,954 free slots");

  const fs::path there = dir / "there.vrx";
  const Bytes disks = testing_support::Cat({NamedSlot("A")});
  WriteBytes(there, disks);
  modal.AnswerFile(Q(there)).AnswerMessageBox(vcl::IDOK);
  form->Newcontainer1->Click();
  EXPECT_TRUE(SameBytes(ReadBytes(there), disks));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Has(Boxes()[0].text, "already exists")) << Boxes()[0].text;
  EXPECT_EQ(form->ContainerPath, made.string());
}

TEST_F(ListBehindTest, FileMenuFindsAndQuits) {
  OpenContainer(testing_support::Cat({NamedSlot("A"), NamedSlot("B")}));
  ShowAndActivate();
  form->Find1->Click();
  EXPECT_TRUE(form->FindBar1->Visible());
  form->FindBar1->Field()->SetText(u"B");
  form->Findnext1->Click();
  ASSERT_TRUE(PumpUntil([&] { return !form->FindBar1->Searching(); }));
  EXPECT_EQ(Selected(), 1);
  Press('Q' | vcl::scCtrl);
  EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
}

}  // namespace
}  // namespace window_test
