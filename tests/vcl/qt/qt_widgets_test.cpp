// What the Qt wing shows behind the framework: the window's layout in Qt's terms, the list's
// font and lines, the status line through menu hovers, keys, file filters, the data of a drag,
// a real popup menu, and the drag and drop events of a drop.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QUrl>
#include <memory>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/qt/file_drag.h"
#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"
#include "platform/vcl/shellapi.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/file_drop.h"
#include "platform/vcl/testing/user_input.h"
#include "tests/support/test_files.h"

namespace vcl {
namespace {

QListWidget* ListOf(const TListBox& list) {
  return static_cast<QListWidget*>(WidgetOf(list));
}

// The main window's layout as Qt holds it: the menu bar above a central widget and a status bar
// that together are 694 x 455.
TEST(QtForm, TheClientAreaIsTheCentralWidgetAndTheStatusBarBelowTheMenuBar) {
  TForm form;
  form.SetClientSize(694, 455);
  form.SetFont("Tahoma", 8);
  TStatusBar status(&form);
  status.SetHeight(19);
  TMainMenu menu(&form);
  TMenuItem file(&form);
  file.SetCaption("File");
  TMenuItem open(&form);
  open.SetCaption("Open");
  file.Add(&open);
  menu.Add(&file);
  form.SetMenu(&menu);
  ASSERT_TRUE(testing::ShowExposed(form));
  QMainWindow& window = WindowOf(form);
  EXPECT_EQ(window.centralWidget()->width(), 694);
  EXPECT_EQ(window.centralWidget()->height() + WidgetOf(status)->height(), 455);
  EXPECT_EQ(window.height(), window.menuBar()->height() + 455);
  EXPECT_EQ(window.statusBar(), WidgetOf(status));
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

TEST(QtListBox, FontIsFixedPitchWithEveryCharacterInOneCellAndLinesAre17High) {
  TForm form;
  form.SetClientSize(694, 455);
  TListBox list(&form);
  list.SetBounds(0, 2, 694, 434);
  list.SetFont({"Courier New", 11, true});
  list.SetItemHeight(17);
  const QFontInfo courier(ListOf(list)->font());
  EXPECT_TRUE(courier.fixedPitch());
  EXPECT_EQ(courier.family(), "Liberation Mono");  // the metric clone of Courier New
  EXPECT_EQ(list.Font().family, "Liberation Mono");
  ExpectOneCellPerByte(ListOf(list)->font());
  // A family the machine lacks: another fixed-pitch font that has every character.
  list.SetFont({"No Such Font Vrek", 11, true});
  EXPECT_TRUE(QFontInfo(ListOf(list)->font()).fixedPitch());
  EXPECT_EQ(QFontInfo(ListOf(list)->font()).pointSize(), 11);
  ExpectOneCellPerByte(ListOf(list)->font());

  list.Items->Add("0000 line");
  list.Items->Add("0001 line");
  EXPECT_TRUE(ListOf(list)->uniformItemSizes());
  ASSERT_TRUE(testing::ShowExposed(form));
  EXPECT_EQ(ListOf(list)->sizeHintForRow(1), 17);
  EXPECT_EQ(ListOf(list)->visualItemRect(ListOf(list)->item(1)).height(), 17);
}

TEST(QtListBox, LinesAreShownAsCharactersOfOneCellEachAndOneLineIsSelectedAtMost) {
  TForm form;
  TListBox list(&form);
  list.Items->Add("\x8A\x9A\xE8\xF8\xFD");  // Šščřý
  list.Items->Add(
      "a\x81"
      "b\x98");  // the code page gives these no character
  list.Items->Add("third");
  EXPECT_EQ(ListOf(list)->item(0)->text(), QString::fromUtf8("Šščřý"));
  const QChar shown(static_cast<char16_t>(text::kUndefinedByteShown));
  EXPECT_EQ(ListOf(list)->item(1)->text(), QString("a") + shown + "b" + shown);
  EXPECT_EQ(ListOf(list)->selectionMode(), QAbstractItemView::SingleSelection);
  for (const int line : {1, 2, 0}) {
    list.SetItemIndex(line);
    EXPECT_EQ(ListOf(list)->selectedItems().size(), 1);
  }
}

// The keypad's Enter is the Enter of OnKeyDown.
TEST(QtListBox, TheKeypadsEnterIsReturn) {
  TForm form;
  TListBox list(&form);
  list.Items->Add("0000");
  std::vector<TShortCut> keys;
  list.OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
    keys.push_back(ShortCut(key, shift));
  };
  QTest::keyClick(ListOf(list), Qt::Key_Enter, Qt::ShiftModifier);
  EXPECT_EQ(keys, std::vector<TShortCut>{VK_RETURN | scShift});
}

TEST(QtStatusBar, SimpleTextIsKeptThroughMenuHoversAndNeverWidensTheWindow) {
  TForm form;
  TStatusBar status(&form);
  status.SetSimpleText(text::Cp1250("Reading /tmp/Disketa č.d80..."));
  ASSERT_TRUE(testing::ShowExposed(form));
  auto* label = WidgetOf(status)->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("Reading /tmp/Disketa č.d80..."));

  // What hovering a menu item does: the window shows its status tip, then clears it.
  QStatusTipEvent hover(QStringLiteral("a status tip"));
  QCoreApplication::sendEvent(&WindowOf(form), &hover);
  EXPECT_TRUE(label->isVisible());
  QStatusTipEvent leave{QString()};
  QCoreApplication::sendEvent(&WindowOf(form), &leave);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), QString::fromUtf8("Reading /tmp/Disketa č.d80..."));

  // A text as long as any path does not make the window wider than it is.
  status.SetSimpleText("Reading /" + AnsiString(2000, 'x') + "...");
  QCoreApplication::processEvents();  // the layouts take the new text in
  EXPECT_LE(WindowOf(form).minimumSizeHint().width(), WindowOf(form).width());
}

TEST(QtMenus, CaptionsAndShortcutsAsQtShowsThem) {
  TForm form;
  TMainMenu bar(&form);
  TMenuItem image(&form);
  image.SetCaption("Image");
  TMenuItem remove(&form);
  remove.SetCaption("  Delete disk");
  remove.SetShortCut(TextToShortCut("Shift+Del"));
  TMenuItem line(&form);
  line.SetCaption("-");
  TMenuItem save(&form);
  save.SetCaption("Save & go");
  for (TMenuItem* item : {&remove, &line, &save}) image.Add(item);
  bar.Add(&image);
  form.SetMenu(&bar);
  const QList<QAction*> menus = WindowOf(form).menuBar()->actions();
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0]->text(), "Image");
  EXPECT_EQ(menus[0]->menu(), image.GetPeer().menu);
  const QList<QAction*> items = image.GetPeer().menu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "  Delete disk");
  EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_TRUE(items[1]->text().isEmpty());  // some styles draw a separator's text beside it
  EXPECT_TRUE(QKeySequence::mnemonic(items[2]->text()).isEmpty());  // '&' marks no access key
}

// The real popup menu: the items' states, a hint as the tooltip (shown), the chosen item's index.
TEST(QtPopupMenu, ShowsTheItemsWithTheirTooltipsAndGivesTheChosenOne) {
  TForm form;
  ASSERT_TRUE(testing::ShowActive(form));
  PopupRequest request;
  request.items = {{u"Files on this disk…", false, false, false, false,
                    u"the files of this kind of disk cannot be shown", scNone},
                   {{}, true, true, false, false, {}, scNone},
                   {u"Extract…", false, true, false, false, {}, scNone}};
  request.x = 40;
  request.y = 40;
  bool looked = false;
  TMainThreadQueue inside;  // runs while the menu is up
  inside.Post([&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    looked = true;
    EXPECT_TRUE(menu->toolTipsVisible());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("Files on this disk…"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(actions[0]->toolTip(), "the files of this kind of disk cannot be shown");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(menu->pos(), QPoint(40, 40));
    menu->setActiveAction(actions[2]);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  EXPECT_EQ(SystemModal().PopupMenu(request), 2);
  EXPECT_TRUE(looked);
}

TEST(QtFileDialogs, FiltersAsQtWritesThemAndEveryFileForStarDotStar) {
  // "*.*" would hide names without a dot: Qt is given "*".
  EXPECT_EQ(
      NameFilters(FileFilters("*.*|*.*|*.d80|*.d80|Images|*.d40; *.img|*.vrx|*.vrx|dangling")),
      (QStringList{"*.* (*)", "*.d80 (*.d80)", "Images (*.d40 *.img)", "*.vrx (*.vrx)"}));
}

TEST(QtText, ConversionAtTheBoundary) {
  EXPECT_EQ(ToQString(AnsiString("\x8A\x9A\xE8\xF8\xFD")), QString::fromUtf8("Šščřý"));
  EXPECT_EQ(ToQString(AnsiString("a\x81")), QString::fromUtf8("a\uFFFD"));
  EXPECT_EQ(ToWide(QString::fromUtf8("日本")), u"日本");
  EXPECT_EQ(ToQString(WideString(u"Hry řeší")), QString::fromUtf8("Hry řeší"));
}

// Files dragged out of the program carry their URLs, as file managers take them.
TEST(QtFileDrag, DataCarriesTheFilesAsLocalUrls) {
  const std::vector<std::filesystem::path> paths = {u"/tmp/vrek-x/Hry řeší",
                                                    u"/tmp/vrek-x/a b#1.txt"};
  const auto data = FileDragData(paths);
  ASSERT_TRUE(data->hasUrls());
  ASSERT_EQ(data->urls().size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(data->urls()[i].isLocalFile());
    EXPECT_EQ(data->urls()[i].toLocalFile(),
              QString::fromStdU16String(paths[static_cast<std::size_t>(i)].u16string()));
  }
  EXPECT_TRUE(data->hasFormat("text/uri-list"));
}

// A form that counts the drops it gets.
class CountingForm : public TForm {
 public:
  CountingForm() { DragAcceptFiles(Handle(), true); }
  void Dispatch(TMessage& message) override {
    if (message.Msg == WM_DROPFILES) ++drops;
  }
  int drops = 0;
};

TEST(QtDrops, OnlyDragsThatCarryUrlsAreTakenAndTheDropComesAsAPostedMessage) {
  CountingForm form;
  QMimeData textOnly;
  textOnly.setText("/tmp/a.d80");
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &textOnly, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&WindowOf(form), &refused);
  EXPECT_FALSE(refused.isAccepted());

  testing_support::TempDir dir;
  testing_support::WriteBytes(dir / "a.d80", {});
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "a.d80").string()))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&WindowOf(form), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&WindowOf(form), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(form.drops, 0);  // the drag source is released first
  QCoreApplication::processEvents();
  EXPECT_EQ(form.drops, 1);
}

}  // namespace
}  // namespace vcl
