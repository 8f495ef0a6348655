// Menus: captions as written, a disabled menu gating its items and their shortcuts with real
// key events, check items changed only by their handler.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/scripted_modal.h"
#include "platform/vcl/testing/user_input.h"

namespace vcl {
namespace {

// A window shaped like the program's: File/Open, a disabled Image menu, Help/About, a list
// holding the focus.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.SetClientSize(400, 300);
    list = std::make_unique<TListBox>(&form);
    list->SetBounds(0, 0, 400, 280);
    file = Menu("File");
    open = Item(file, "Open", "Ctrl+O");
    image = Menu("Image");
    create = Item(image, "  Create empty disk", "Ctrl+N");
    remove = Item(image, "  Delete disk", "Shift+Del");
    separator = Item(image, "-", nullptr);
    rewrite = Item(image, "  Import means rewrite", nullptr);
    rewrite->SetCheckable(true);
    help = Menu("Help");
    about = Item(help, "About", "F1");
    image->SetEnabled(false);
    form.SetMenu(&bar);
  }

  TMenuItem* Menu(const char* caption) {
    TMenuItem* menu = Make(caption);
    bar.Add(menu);
    return menu;
  }

  TMenuItem* Item(TMenuItem* menu, const char* caption, const char* shortcut) {
    TMenuItem* item = Make(caption);
    if (shortcut) item->SetShortCut(TextToShortCut(shortcut));
    item->OnClick = [this, caption](TObject*) { ++clicks[caption]; };
    menu->Add(item);
    return item;
  }

  TMenuItem* Make(const char* caption) {
    items.push_back(std::make_unique<TMenuItem>(&form));
    items.back()->SetCaption(caption);
    return items.back().get();
  }

  void ShowActive() {
    ASSERT_TRUE(testing::ShowActive(form));
    list->SetFocus();
  }

  // A key as the user presses it, to the list that has the focus in the active window.
  void Press(TShortCut key) {
    ASSERT_TRUE(list->Focused());
    testing::PressKey(*list, key);
  }

  // The items of the bar's menu `menu` (0: File) as the window system shows them.
  std::vector<testing::ShownItem> Shown(std::size_t menu) {
    return testing::MenuBarShown(form).at(menu).items;
  }

  TForm form;
  TMainMenu bar{&form};
  std::unique_ptr<TListBox> list;
  std::vector<std::unique_ptr<TMenuItem>> items;
  TMenuItem *file, *open, *image, *create, *remove, *separator, *rewrite, *help, *about;
  std::map<std::string, int> clicks;
};

TEST_F(MenuTest, CaptionsAreShownAsWritten) {
  const std::vector<testing::ShownItem> shown = testing::MenuBarShown(form);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].caption, "Image");
  ASSERT_EQ(shown[1].items.size(), 4u);
  EXPECT_EQ(shown[1].items[0].caption, "  Create empty disk");
  EXPECT_EQ(create->Caption(), "  Create empty disk");
  // A plain line: a text on a separator is drawn beside it by some styles.
  EXPECT_EQ(shown[1].items[2].caption, "-");
  EXPECT_EQ(separator->Caption(), "-");
  EXPECT_TRUE(separator->IsSeparator());
  EXPECT_EQ(remove->ShortCut(), ShortCut(VK_DELETE, {ssShift}));
  EXPECT_EQ(shown[1].items[1].shortcut, ShortCut(VK_DELETE, {ssShift}));
  EXPECT_EQ(image->Children().size(), 4u);

  // '&' is shown, never taken as a mnemonic marker.
  open->SetCaption("Save & go");
  EXPECT_EQ(open->Caption(), "Save & go");
  EXPECT_EQ(Shown(0).at(0).caption, "Save & go");
}

TEST(ShortCuts, TextAndKeys) {
  struct Row {
    const char* text;
    TShortCut shortcut;
  };
  for (const Row& row :
       {Row{"Ctrl+O", 'O' | scCtrl}, Row{"Shift+Del", VK_DELETE | scShift}, Row{"F1", VK_F1},
        Row{"F3", VK_F3}, Row{"Esc", VK_ESCAPE}, Row{"Shift+Ctrl+F24", VK_F24 | scCtrl | scShift},
        Row{"Alt+Enter", VK_RETURN | scAlt}, Row{"Ctrl+9", '9' | scCtrl}}) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(TextToShortCut(row.text), row.shortcut);
    EXPECT_EQ(ShortCutToText(row.shortcut), row.text);
  }
  EXPECT_EQ(TextToShortCut("ctrl+o"), scNone);  // the modifiers as the framework spells them
  EXPECT_EQ(TextToShortCut("Ctrl+"), scNone);
  EXPECT_EQ(TextToShortCut("F25"), scNone);
  EXPECT_EQ(TextToShortCut("F0"), scNone);
  EXPECT_EQ(TextToShortCut("Delete"), scNone);
  EXPECT_EQ(TextToShortCut(""), scNone);
  EXPECT_EQ(TextToShortCut("Ctrl+o"), 'O' | scCtrl);  // a letter in either case
  EXPECT_EQ(TextToShortCut("Ctrl+Shift+F24"), VK_F24 | scCtrl | scShift);  // in any order
  WORD key = 0;
  TShiftState shift;
  ShortCutToKey(ShortCut('M', {ssCtrl, ssAlt}), key, shift);
  EXPECT_EQ(key, 'M');
  EXPECT_EQ(shift, (TShiftState{ssCtrl, ssAlt}));
}

TEST_F(MenuTest, DisabledMenuGatesItsItemsAndTheirShortcuts) {
  ShowActive();
  Press('N' | scCtrl);
  Press(VK_DELETE | scShift);
  create->Click();
  testing::ChooseFromMenu(*create);
  EXPECT_EQ(clicks["  Create empty disk"], 0);
  EXPECT_EQ(clicks["  Delete disk"], 0);
  EXPECT_FALSE(testing::MenuBarShown(form).at(1).enabled);
  EXPECT_FALSE(Shown(1).at(0).enabled);
  EXPECT_FALSE(create->Gated());
  EXPECT_TRUE(create->Enabled());  // the item's own flag is untouched

  // The other menus work meanwhile.
  Press('O' | scCtrl);
  Press(VK_F1);
  EXPECT_EQ(clicks["Open"], 1);
  EXPECT_EQ(clicks["About"], 1);

  image->SetEnabled(true);
  EXPECT_TRUE(Shown(1).at(0).enabled);
  Press('N' | scCtrl);
  Press(VK_DELETE | scShift);
  EXPECT_EQ(clicks["  Create empty disk"], 1);
  EXPECT_EQ(clicks["  Delete disk"], 1);
}

TEST_F(MenuTest, AnItemDisabledItselfStaysDisabledInAnEnabledMenu) {
  ShowActive();
  remove->SetEnabled(false);
  image->SetEnabled(true);
  Press(VK_DELETE | scShift);
  remove->Click();
  testing::ChooseFromMenu(*remove);
  EXPECT_EQ(clicks["  Delete disk"], 0);
  EXPECT_FALSE(Shown(1).at(1).enabled);

  image->SetEnabled(false);
  remove->SetEnabled(true);  // still gated by its menu
  Press(VK_DELETE | scShift);
  EXPECT_EQ(clicks["  Delete disk"], 0);
  image->SetEnabled(true);
  Press(VK_DELETE | scShift);
  EXPECT_EQ(clicks["  Delete disk"], 1);
}

TEST_F(MenuTest, CheckMarkChangesOnlyThroughTheHandler) {
  image->SetEnabled(true);
  EXPECT_FALSE(rewrite->Checked());
  EXPECT_TRUE(Shown(1).at(3).checkable);
  testing::ChooseFromMenu(*rewrite);  // what a click in the menu does
  EXPECT_EQ(clicks["  Import means rewrite"], 1);
  EXPECT_FALSE(rewrite->Checked());
  EXPECT_FALSE(Shown(1).at(3).checked);

  rewrite->OnClick = [this](TObject*) { rewrite->SetChecked(!rewrite->Checked()); };
  testing::ChooseFromMenu(*rewrite);
  EXPECT_TRUE(rewrite->Checked());
  EXPECT_TRUE(Shown(1).at(3).checked);
  rewrite->Click();
  EXPECT_FALSE(rewrite->Checked());
}

TEST_F(MenuTest, ClickRunsThroughTheApplicationHandler) {
  bool nested = false;
  open->OnClick = [&](TObject*) {
    about->Click();  // refused: a command is running
    nested = clicks["About"] != 0;
    Abort();  // dropped silently
  };
  open->Click();
  EXPECT_FALSE(nested);
  EXPECT_FALSE(Application->Busy());
  about->Click();
  EXPECT_EQ(clicks["About"], 1);
}

// A popup menu of the list: its handler sets the items for the line before it comes up, a hint
// is the item's tooltip (a disabled item's too), and a chosen item runs as a command.
TEST_F(MenuTest, PopupMenuRunsOnPopupThenComesUpWithItsItemsHints) {
  ScriptedModal modal;
  TPopupMenu popup(&form);
  TMenuItem* files = Make("Files on this disk\x85");
  files->OnClick = [this](TObject*) { ++clicks["files"]; };
  popup.Add(files);
  EXPECT_EQ(popup.Items(), std::vector<TMenuItem*>{files});

  int popups = 0;
  popup.OnPopup = [&](TObject* sender) {
    EXPECT_EQ(sender, &popup);
    EXPECT_EQ(modal.Requests().size(), static_cast<std::size_t>(popups));  // before it comes up
    ++popups;
    files->SetEnabled(false);
    files->SetHint("the files of this kind of disk cannot be shown");
  };
  ShowActive();
  modal.LeavePopup();
  popup.Popup(100, 120);
  EXPECT_EQ(popups, 1);
  ASSERT_EQ(modal.Requests().size(), 1u);
  const ScriptedRequest shown = modal.Last();
  EXPECT_EQ(shown.kind, ScriptedRequest::Kind::Popup);
  EXPECT_EQ(shown.x, 100);
  EXPECT_EQ(shown.y, 120);
  ASSERT_EQ(shown.items.size(), 1u);
  EXPECT_EQ(shown.items[0].caption, "Files on this disk…");
  EXPECT_FALSE(shown.items[0].enabled);
  EXPECT_EQ(shown.items[0].hint, "the files of this kind of disk cannot be shown");
  EXPECT_EQ(files->Hint(), "the files of this kind of disk cannot be shown");
  files->Click();
  EXPECT_EQ(clicks["files"], 0);  // disabled

  popup.OnPopup = [&](TObject*) { files->SetEnabled(true); };
  modal.ChoosePopupItem(0);
  popup.Popup(10, 10);
  EXPECT_EQ(clicks["files"], 1);

  // Not while a command runs, and not when its handler failed (which is shown).
  popups = 0;
  modal.Clear();
  popup.OnPopup = [&](TObject*) { ++popups; };
  open->OnClick = [&](TObject*) { popup.Popup(10, 10); };
  open->Click();
  EXPECT_EQ(popups, 0);
  EXPECT_TRUE(modal.Requests().empty());
  modal.AnswerMessageBox(IDOK);
  popup.OnPopup = [&](TObject*) { throw Exception("the disk cannot be read"); };
  popup.Popup(10, 10);
  ASSERT_EQ(modal.Requests().size(), 1u);  // the error box, and no menu
  EXPECT_EQ(modal.Last().text, "the disk cannot be read.");
}

}  // namespace
}  // namespace vcl
