// The form's layout, the list box and the status line over their Qt widgets.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <memory>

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
