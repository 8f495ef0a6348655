// Menus: captions as written, a disabled menu gating its items and their shortcuts with real
// key events, check items changed only by their handler.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/scripted_modal.h"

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
    form.Show();
    form.Widget()->activateWindow();  // no window manager does it under a bare X server
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    list->Widget()->setFocus();
  }

  // A key as the user presses it, to whatever has the focus in the active window.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
  }

  TForm form;
  TMainMenu bar{&form};
  std::unique_ptr<TListBox> list;
  std::vector<std::unique_ptr<TMenuItem>> items;
  TMenuItem *file, *open, *image, *create, *remove, *separator, *rewrite, *help, *about;
  std::map<std::string, int> clicks;
};

TEST_F(MenuTest, CaptionsAreShownAsWritten) {
  EXPECT_EQ(create->Action()->text(), "  Create empty disk");
  EXPECT_EQ(create->Caption(), "  Create empty disk");
  EXPECT_EQ(image->Action()->text(), "Image");
  // A plain line: a text on a separator is drawn beside it by some styles.
  EXPECT_TRUE(separator->Action()->isSeparator());
  EXPECT_TRUE(separator->Action()->text().isEmpty());
  EXPECT_EQ(separator->Caption(), "-");
  EXPECT_EQ(remove->ShortCut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  EXPECT_EQ(image->Menu()->actions().size(), 4);
  ASSERT_EQ(form.Widget()->menuBar()->actions().size(), 3);
  EXPECT_EQ(form.Widget()->menuBar()->actions()[1]->menu(), image->Menu());

  // '&' is shown, never taken as a mnemonic marker.
  open->SetCaption("Save & go");
  EXPECT_EQ(open->Caption(), "Save & go");
  EXPECT_TRUE(QKeySequence::mnemonic(open->Action()->text()).isEmpty());
}

TEST_F(MenuTest, DisabledMenuGatesItsItemsAndTheirShortcuts) {
  ShowActive();
  Press(Qt::Key_N, Qt::ControlModifier);
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  create->Click();
  EXPECT_EQ(clicks["  Create empty disk"], 0);
  EXPECT_EQ(clicks["  Delete disk"], 0);
  EXPECT_FALSE(image->Action()->isEnabled());
  EXPECT_FALSE(create->Action()->isEnabled());
  EXPECT_TRUE(create->Enabled());  // the item's own flag is untouched

  // The other menus work meanwhile.
  Press(Qt::Key_O, Qt::ControlModifier);
  Press(Qt::Key_F1, Qt::NoModifier);
  EXPECT_EQ(clicks["Open"], 1);
  EXPECT_EQ(clicks["About"], 1);

  image->SetEnabled(true);
  Press(Qt::Key_N, Qt::ControlModifier);
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(clicks["  Create empty disk"], 1);
  EXPECT_EQ(clicks["  Delete disk"], 1);
}

TEST_F(MenuTest, AnItemDisabledItselfStaysDisabledInAnEnabledMenu) {
  ShowActive();
  remove->SetEnabled(false);
  image->SetEnabled(true);
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  remove->Click();
  remove->Action()->trigger();
  EXPECT_EQ(clicks["  Delete disk"], 0);

  image->SetEnabled(false);
  remove->SetEnabled(true);  // still gated by its menu
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(clicks["  Delete disk"], 0);
  image->SetEnabled(true);
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(clicks["  Delete disk"], 1);
}

TEST_F(MenuTest, CheckMarkChangesOnlyThroughTheHandler) {
  image->SetEnabled(true);
  EXPECT_FALSE(rewrite->Checked());
  rewrite->Action()->trigger();  // what a click in the menu does
  EXPECT_EQ(clicks["  Import means rewrite"], 1);
  EXPECT_FALSE(rewrite->Checked());
  EXPECT_FALSE(rewrite->Action()->isChecked());

  rewrite->OnClick = [this](TObject*) { rewrite->SetChecked(!rewrite->Checked()); };
  rewrite->Action()->trigger();
  EXPECT_TRUE(rewrite->Checked());
  EXPECT_TRUE(rewrite->Action()->isChecked());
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
  TPopupMenu popup(&form);
  TMenuItem* files = Make("Files on this disk\x85");
  files->OnClick = [this](TObject*) { ++clicks["files"]; };
  popup.Add(files);
  EXPECT_EQ(popup.Items(), std::vector<TMenuItem*>{files});
  EXPECT_EQ(files->Action()->text(), QString::fromUtf8("Files on this disk…"));
  EXPECT_TRUE(popup.Menu()->toolTipsVisible());

  int popups = 0;
  popup.OnPopup = [&](TObject* sender) {
    EXPECT_EQ(sender, &popup);
    EXPECT_FALSE(popup.Menu()->isVisible());  // before it comes up
    ++popups;
    files->SetEnabled(false);
    files->SetHint("the files of this kind of disk cannot be shown");
  };
  ShowActive();
  popup.Popup(form.Widget()->geometry().center().x(), form.Widget()->geometry().center().y());
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(popup.Menu()->isVisible());
  EXPECT_FALSE(files->Action()->isEnabled());
  EXPECT_EQ(files->Action()->toolTip(), "the files of this kind of disk cannot be shown");
  EXPECT_EQ(files->Hint(), "the files of this kind of disk cannot be shown");
  files->Action()->trigger();
  EXPECT_EQ(clicks["files"], 0);  // disabled
  popup.Menu()->close();

  popup.OnPopup = [&](TObject*) { files->SetEnabled(true); };
  popup.Popup(10, 10);
  files->Action()->trigger();
  EXPECT_EQ(clicks["files"], 1);
  popup.Menu()->close();

  // Not while a command runs, and not when its handler failed (which is shown).
  popups = 0;
  popup.OnPopup = [&](TObject*) { ++popups; };
  open->OnClick = [&](TObject*) { popup.Popup(10, 10); };
  open->Click();
  EXPECT_EQ(popups, 0);
  EXPECT_FALSE(popup.Menu()->isVisible());
  ScriptedModal modal;
  modal.AnswerMessageBox(IDOK);
  popup.OnPopup = [&](TObject*) { throw Exception("the disk cannot be read"); };
  popup.Popup(10, 10);
  EXPECT_FALSE(popup.Menu()->isVisible());
  EXPECT_EQ(modal.Last().text, "the disk cannot be read.");
}

}  // namespace
}  // namespace vcl
