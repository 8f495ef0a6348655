// The form's layout, the list box and the status line, as the window system shows them: the same
// tables for every backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/scripted_modal.h"
#include "platform/vcl/testing/user_input.h"

namespace vcl {
namespace {

// The main window's layout: client area 694 x 455 below a menu bar, a 19-pixel status line
// and a list at 0,2 of 694 x 434 anchored to all sides.
class FormLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.SetCaption(text::Cp1250("Vrek Tools (v0.x development!)"));
    form.SetClientSize(694, 455);
    form.SetFont("Tahoma", 8);
    status = std::make_unique<TStatusBar>(&form);
    status->SetHeight(19);
    menu = std::make_unique<TMainMenu>(&form);
    file = std::make_unique<TMenuItem>(&form);
    file->SetCaption("File");
    open = std::make_unique<TMenuItem>(&form);
    open->SetCaption("Open");
    file->Add(open.get());
    menu->Add(file.get());
    form.SetMenu(menu.get());
    list = std::make_unique<TListBox>(&form);
    list->SetBounds(0, 2, 694, 434);
    list->SetAnchorsAll(true);
    list->SetFont({"Courier New", 11, true});
    list->SetItemHeight(17);
    hidden = std::make_unique<TListBox>(&form);
    hidden->SetVisible(false);
  }

  void ShowForm() { ASSERT_TRUE(testing::ShowExposed(form)); }

  TForm form;
  std::unique_ptr<TStatusBar> status;
  std::unique_ptr<TMainMenu> menu;
  std::unique_ptr<TMenuItem> file, open;
  std::unique_ptr<TListBox> list, hidden;
};

TEST_F(FormLayoutTest, ClientAreaBelowTheMenuBarIsAsDesigned) {
  ShowForm();
  EXPECT_EQ(form.CaptionW(), u"Vrek Tools (v0.x development!)");
  EXPECT_EQ(form.Caption(), "Vrek Tools (v0.x development!)");
  EXPECT_EQ(form.ClientWidth(), 694);
  EXPECT_EQ(form.ClientHeight(), 455);
  EXPECT_EQ(list->BoundsRect(), (TRect{0, 2, 694, 436}));
  EXPECT_EQ(status->BoundsRect().Height(), 19);
  EXPECT_TRUE(list->Showing());
  EXPECT_FALSE(hidden->Showing());
  EXPECT_FALSE(hidden->Visible());
}

TEST_F(FormLayoutTest, ListFollowsTheWindowAndTheStatusLineStaysAtTheBottom) {
  ShowForm();
  form.SetClientSize(794, 505);
  Application->ProcessMessages();
  EXPECT_EQ(list->BoundsRect(), (TRect{0, 2, 794, 486}));
  const TRect bar = status->BoundsRect();
  EXPECT_EQ(bar.Width(), form.ClientWidth());
  EXPECT_EQ(bar.Bottom, form.BoundsRect().Height());
  EXPECT_EQ(bar.Height(), 19);
}

TEST_F(FormLayoutTest, ListFontIsFixedPitch) {
  EXPECT_TRUE(list->Font().fixedPitch);
  EXPECT_EQ(list->Font().pointSize, 11);
  // A family the machine lacks: another fixed-pitch font.
  list->SetFont({"No Such Font Vrek", 11, true});
  EXPECT_TRUE(list->Font().fixedPitch);
  EXPECT_EQ(list->Font().pointSize, 11);
}

TEST(ListBox, LinesComeBackAsTheBytesThatWentIn) {
  TForm form;
  TListBox list(&form);
  AnsiString everyByte;
  for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  const AnsiString czech = "\x8A\x9A\xE8\xF8\xFD";  // Šščřý
  const AnsiString undefined =
      "a\x81"
      "b\x98";  // the code page gives these no character
  const AnsiString withZero("x\0y", 3);
  for (const AnsiString& line : {everyByte, czech, undefined, withZero}) list.Items->Add(line);

  ASSERT_EQ(list.Items->Count(), 4);
  EXPECT_EQ(list.Items->Strings(0), everyByte);
  EXPECT_EQ(list.Items->Strings(1), czech);
  EXPECT_EQ((*list.Items)[2], undefined);
  EXPECT_EQ(list.Items->Strings(3), withZero);
  EXPECT_EQ(list.Items->Lines(), (std::vector<AnsiString>{everyByte, czech, undefined, withZero}));

  EXPECT_THROW(list.Items->Strings(-1), Exception);
  EXPECT_THROW(list.Items->Strings(4), Exception);
  list.Items->Clear();
  EXPECT_EQ(list.Items->Count(), 0);
  EXPECT_THROW(list.Items->Strings(0), Exception);
}

TEST(ListBox, ItemIndexIsTheSelectedLineOrMinusOne) {
  TForm form;
  TListBox list(&form);
  EXPECT_EQ(list.ItemIndex(), -1);
  for (const char* line : {"0000", "0001", "0002"}) list.Items->Add(line);
  EXPECT_EQ(list.ItemIndex(), -1);  // filling selects nothing

  struct Step {
    int set, expected;
  };
  for (const Step& step : {Step{1, 1}, Step{2, 2}, Step{3, -1}, Step{0, 0}, Step{-1, -1},
                           Step{1, 1}, Step{65536, -1}, Step{-2, -1}}) {
    list.SetItemIndex(step.set);
    EXPECT_EQ(list.ItemIndex(), step.expected) << "set " << step.set;
  }

  list.SetItemIndex(2);
  list.Items->Clear();
  EXPECT_EQ(list.ItemIndex(), -1);
  list.Items->Add("0000");
  EXPECT_EQ(list.ItemIndex(), -1);
}

// The commands propose the selected line: a click that hits no line must not take it away.
TEST(ListBox, AClickBelowTheLastLineKeepsTheSelection) {
  TForm form;
  form.SetClientSize(300, 200);
  TListBox list(&form);
  list.SetBounds(0, 0, 300, 200);
  list.SetItemHeight(17);
  for (const char* line : {"0000", "0001", "0002"}) list.Items->Add(line);
  ASSERT_TRUE(testing::ShowExposed(form));

  testing::ClickLine(list, 1);
  EXPECT_EQ(list.ItemIndex(), 1);
  testing::ClickLine(list, -1);
  EXPECT_EQ(list.ItemIndex(), 1);
  testing::DoubleClickLine(list, -1);
  EXPECT_EQ(list.ItemIndex(), 1);
  // Pressed on a line and dragged down past the last one.
  testing::DragBelowLastLine(list, 1);
  EXPECT_EQ(list.ItemIndex(), 1);

  testing::ClickLine(list, 2);
  EXPECT_EQ(list.ItemIndex(), 2);
}

// The list's popup menu comes up on a line only, for the line it is about; a double click on a
// line and the keys of the list reach their handlers.
class ListEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.SetClientSize(300, 200);
    list.SetBounds(0, 0, 300, 200);
    list.SetItemHeight(17);
    for (const char* line : {"0000", "0001", "0002"}) list.Items->Add(line);
    item.SetCaption("Files on this disk");
    popup.Add(&item);
    popup.OnPopup = [this](TObject*) { popupsAt.push_back(list.ItemIndex()); };
    list.SetPopupMenu(&popup);
    ASSERT_TRUE(testing::ShowActive(form));
    list.SetFocus();
  }

  std::size_t Popups() const { return modal.RequestsOf(ScriptedRequest::Kind::Popup).size(); }

  ScriptedModal modal;
  TForm form;
  TListBox list{&form};
  TPopupMenu popup{&form};
  TMenuItem item{&form};
  std::vector<int> popupsAt;
};

TEST_F(ListEventsTest, PopupMenuComesUpOnALineOnly) {
  // The mouse: on the line under it, which becomes the selected line.
  modal.LeavePopup().LeavePopup();
  testing::RightClickLine(list, 2);
  EXPECT_EQ(popupsAt, std::vector<int>{2});
  EXPECT_EQ(list.ItemIndex(), 2);
  ASSERT_EQ(Popups(), 1u);
  const TPoint at = testing::LineCentreOnScreen(list, 2);
  EXPECT_EQ(modal.Last().x, at.X);
  EXPECT_EQ(modal.Last().y, at.Y);
  // Below the last line: nothing, and the selection stays.
  testing::RightClickLine(list, -1);
  EXPECT_EQ(popupsAt.size(), 1u);
  EXPECT_EQ(Popups(), 1u);
  EXPECT_EQ(list.ItemIndex(), 2);

  // The Menu key: at the selected line, and nothing without one.
  list.SetItemIndex(1);
  testing::PressMenuKey(list);
  EXPECT_EQ(popupsAt, (std::vector<int>{2, 1}));
  EXPECT_EQ(Popups(), 2u);
  list.SetItemIndex(-1);
  testing::PressMenuKey(list);
  EXPECT_EQ(popupsAt.size(), 2u);
  EXPECT_EQ(Popups(), 2u);
}

TEST_F(ListEventsTest, DoubleClickOnALineAndKeysReachTheirHandlers) {
  std::vector<int> doubleClicks;
  list.OnDblClick = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    doubleClicks.push_back(list.ItemIndex());
  };
  testing::DoubleClickLine(list, 1);
  testing::DoubleClickLine(list, -1);  // on no line
  EXPECT_EQ(doubleClicks, std::vector<int>{1});

  struct Pressed {
    WORD key;
    TShiftState shift;
  };
  std::vector<Pressed> keys;
  list.OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
    keys.push_back({key, shift});
    if (key == VK_RETURN) key = 0;  // taken
  };
  testing::PressKey(list, VK_RETURN);
  testing::PressKey(list, VK_RETURN | scShift);
  testing::PressKey(list, VK_DOWN);  // no code for the handler: the list moves
  testing::PressKey(list, 'A' | scCtrl);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].key, VK_RETURN);
  EXPECT_TRUE(keys[0].shift.empty());
  EXPECT_EQ(keys[1].key, VK_RETURN);
  EXPECT_EQ(keys[1].shift, TShiftState{ssShift});
  EXPECT_EQ(keys[2].key, 'A');
  EXPECT_EQ(keys[2].shift, TShiftState{ssCtrl});
  EXPECT_EQ(list.ItemIndex(), 2);
}

TEST(StatusBar, SimpleTextComesBackAsItsBytes) {
  TForm form;
  TStatusBar status(&form);
  const AnsiString reading = text::Cp1250("Reading /tmp/Disketa č.d80...");
  status.SetSimpleText(reading);
  EXPECT_EQ(status.SimpleText(), reading);
  ASSERT_TRUE(testing::ShowExposed(form));
  EXPECT_EQ(status.SimpleText(), reading);
}

}  // namespace
}  // namespace vcl
