// The form's layout, the list box and the status line over their Qt widgets.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/qtext.h"
#include "platform/vcl/stdctrls.h"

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

  void ShowForm() {
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  }

  TForm form;
  std::unique_ptr<TStatusBar> status;
  std::unique_ptr<TMainMenu> menu;
  std::unique_ptr<TMenuItem> file, open;
  std::unique_ptr<TListBox> list, hidden;
};

TEST_F(FormLayoutTest, ClientAreaBelowTheMenuBarIsAsDesigned) {
  ShowForm();
  QMainWindow* window = form.Widget();
  EXPECT_EQ(window->windowTitle(), "Vrek Tools (v0.x development!)");
  EXPECT_EQ(form.Caption(), "Vrek Tools (v0.x development!)");
  EXPECT_EQ(form.ClientWidget()->width(), 694);
  EXPECT_EQ(form.ClientWidget()->height() + status->Widget()->height(), 455);
  EXPECT_EQ(window->height(), window->menuBar()->height() + 455);
  EXPECT_EQ(list->Widget()->geometry(), QRect(0, 2, 694, 434));
  EXPECT_FALSE(hidden->Widget()->isVisible());
}

TEST_F(FormLayoutTest, ListFollowsTheWindowAndTheStatusLineStaysAtTheBottom) {
  ShowForm();
  QMainWindow* window = form.Widget();
  window->resize(window->width() + 100, window->height() + 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->Widget()->geometry(), QRect(0, 2, 794, 484));
  const QRect bar = status->Widget()->geometry();
  EXPECT_EQ(bar.width(), window->width());
  EXPECT_EQ(bar.bottom(), window->rect().bottom());
  EXPECT_EQ(bar.height(), 19);
}

// Every byte a list line can hold takes one cell of the list's font, whichever fonts the machine
// has: a character drawn from a fallback font (a proportional one, or one for U+FFFD) would
// shift the columns behind it.
void ExpectOneCellPerByte(const QFont& font) {
  const QFontMetrics metrics(font);
  const int cell = metrics.horizontalAdvance(QLatin1Char('x'));
  for (int byte = 0x20; byte < 0x100; ++byte) {
    const AnsiString line = {'[', static_cast<char>(byte), ']'};
    EXPECT_EQ(metrics.horizontalAdvance(ToQStringForDisplay(line)), 3 * cell)
        << "byte 0x" << std::hex << byte << " in " << QFontInfo(font).family().toStdString();
  }
}

TEST_F(FormLayoutTest, ListFontIsFixedPitchAndLinesAre17High) {
  const QFontInfo courier(list->Widget()->font());
  EXPECT_TRUE(courier.fixedPitch());
  EXPECT_EQ(courier.family(), "Liberation Mono");  // the metric clone of Courier New
  ExpectOneCellPerByte(list->Widget()->font());
  // A family the machine lacks: another fixed-pitch font that has every character.
  list->SetFont({"No Such Font Vrek", 11, true});
  EXPECT_TRUE(QFontInfo(list->Widget()->font()).fixedPitch());
  EXPECT_EQ(QFontInfo(list->Widget()->font()).pointSize(), 11);
  ExpectOneCellPerByte(list->Widget()->font());

  list->Items->Add("0000 line");
  list->Items->Add("0001 line");
  EXPECT_TRUE(list->Widget()->uniformItemSizes());
  ShowForm();
  EXPECT_EQ(list->Widget()->sizeHintForRow(1), 17);
  EXPECT_EQ(list->Widget()->visualItemRect(list->Widget()->item(1)).height(), 17);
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
  EXPECT_EQ(list.Widget()->item(1)->text(), QString::fromUtf8("Šščřý"));
  // Shown as one-cell characters the list's font has; the bytes stay as they were.
  const QChar shown(static_cast<char16_t>(text::kUndefinedByteShown));
  EXPECT_EQ(list.Widget()->item(2)->text(), QString("a") + shown + "b" + shown);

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
    EXPECT_LE(list.Widget()->selectedItems().size(), 1);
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
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  QWidget* area = list.Widget()->viewport();
  const QRect second = list.Widget()->visualItemRect(list.Widget()->item(1));
  const QPoint below(20, 3 * 17 + 40);
  ASSERT_FALSE(list.Widget()->indexAt(below).isValid());

  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, second.center());
  EXPECT_EQ(list.ItemIndex(), 1);
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, below);
  EXPECT_EQ(list.ItemIndex(), 1);
  QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, below);
  EXPECT_EQ(list.ItemIndex(), 1);
  // Pressed on a line and dragged down past the last one.
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, second.center());
  QMouseEvent drag(QEvent::MouseMove, QPointF(below), area->mapToGlobal(QPointF(below)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(area, &drag);
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, below);
  EXPECT_EQ(list.ItemIndex(), 1);

  const QRect third = list.Widget()->visualItemRect(list.Widget()->item(2));
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, third.center());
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
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    list.Widget()->setFocus();
  }
  void TearDown() override { popup.Menu()->close(); }

  QPoint LineCenter(int line) const {
    return list.Widget()->visualItemRect(list.Widget()->item(line)).center();
  }
  // As a window system delivers it: the second press comes before the double click.
  void DoubleClick(QPoint inView) {
    QWidget* area = list.Widget()->viewport();
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, inView);
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, inView);
  }
  void ContextMenu(QContextMenuEvent::Reason reason, QPoint inView) {
    QWidget* target = reason == QContextMenuEvent::Mouse ? list.Widget()->viewport()
                                                         : static_cast<QWidget*>(list.Widget());
    QContextMenuEvent event(reason, inView, list.Widget()->viewport()->mapToGlobal(inView));
    QCoreApplication::sendEvent(target, &event);
  }

  TForm form;
  TListBox list{&form};
  TPopupMenu popup{&form};
  TMenuItem item{&form};
  std::vector<int> popupsAt;
};

TEST_F(ListEventsTest, PopupMenuComesUpOnALineOnly) {
  // The mouse: on the line under it, which becomes the selected line.
  ContextMenu(QContextMenuEvent::Mouse, LineCenter(2));
  EXPECT_EQ(popupsAt, std::vector<int>{2});
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_TRUE(popup.Menu()->isVisible());
  EXPECT_EQ(popup.Menu()->pos(), list.Widget()->viewport()->mapToGlobal(LineCenter(2)));
  popup.Menu()->close();
  // Below the last line: nothing, and the selection stays.
  ContextMenu(QContextMenuEvent::Mouse, QPoint(20, 3 * 17 + 40));
  EXPECT_EQ(popupsAt.size(), 1u);
  EXPECT_FALSE(popup.Menu()->isVisible());
  EXPECT_EQ(list.ItemIndex(), 2);

  // The Menu key: at the selected line, and nothing without one.
  list.SetItemIndex(1);
  ContextMenu(QContextMenuEvent::Keyboard, QPoint(150, 100));
  EXPECT_EQ(popupsAt, (std::vector<int>{2, 1}));
  EXPECT_TRUE(popup.Menu()->isVisible());
  popup.Menu()->close();
  list.SetItemIndex(-1);
  ContextMenu(QContextMenuEvent::Keyboard, QPoint(150, 100));
  EXPECT_EQ(popupsAt.size(), 2u);
  EXPECT_FALSE(popup.Menu()->isVisible());
}

TEST_F(ListEventsTest, DoubleClickOnALineAndKeysReachTheirHandlers) {
  std::vector<int> doubleClicks;
  list.OnDblClick = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    doubleClicks.push_back(list.ItemIndex());
  };
  DoubleClick(LineCenter(1));
  DoubleClick(QPoint(20, 3 * 17 + 40));  // on no line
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
  QTest::keyClick(list.Widget(), Qt::Key_Return);
  QTest::keyClick(list.Widget(), Qt::Key_Enter, Qt::ShiftModifier);
  QTest::keyClick(list.Widget(), Qt::Key_Down);  // no code of its own: the list moves
  QTest::keyClick(list.Widget(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].key, VK_RETURN);
  EXPECT_TRUE(keys[0].shift.empty());
  EXPECT_EQ(keys[1].key, VK_RETURN);
  EXPECT_EQ(keys[1].shift, TShiftState{ssShift});
  EXPECT_EQ(keys[2].key, 'A');
  EXPECT_EQ(keys[2].shift, TShiftState{ssCtrl});
  EXPECT_EQ(list.ItemIndex(), 2);
}

TEST(StatusBar, SimpleTextIsKeptThroughMenuHovers) {
  TForm form;
  TStatusBar status(&form);
  const AnsiString reading = text::Cp1250("Reading /tmp/Disketa č.d80...");
  status.SetSimpleText(reading);
  EXPECT_EQ(status.SimpleText(), reading);

  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
  auto* label = status.Widget()->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("Reading /tmp/Disketa č.d80..."));

  // What hovering a menu item does: the window shows its status tip, then clears it.
  QStatusTipEvent hover(QStringLiteral("a status tip"));
  QCoreApplication::sendEvent(form.Widget(), &hover);
  EXPECT_TRUE(label->isVisible());
  QStatusTipEvent leave{QString()};
  QCoreApplication::sendEvent(form.Widget(), &leave);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), QString::fromUtf8("Reading /tmp/Disketa č.d80..."));
  EXPECT_EQ(status.SimpleText(), reading);

  // A text as long as any path does not make the window wider than it is.
  status.SetSimpleText("Reading /" + AnsiString(2000, 'x') + "...");
  QCoreApplication::processEvents();  // the layouts take the new text in
  EXPECT_LE(form.Widget()->minimumSizeHint().width(), form.Widget()->width());
}

}  // namespace
}  // namespace vcl
