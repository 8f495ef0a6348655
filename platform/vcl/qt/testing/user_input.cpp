// For window tests: keys and clicks through QTest, and what Qt shows of a form.
#include "platform/vcl/testing/user_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTreeWidget>

#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"

namespace vcl::testing {
namespace {

// Drives a form's controls as a user would and reads back the menus and shortcuts Qt holds for it.
// The input helpers find the Qt widget behind a control, work out a point in its viewport and send
// the event there, so the form must be shown and laid out first. Clicks on lines get their point
// from LinePoint, those on tree nodes from NodePoint, and keys pass through Send. The reading
// helpers turn each QAction into plain values through ShownOf.
QListWidget* ListOf(TListBox& list) {
  return static_cast<QListWidget*>(WidgetOf(list));
}

// The middle of `line` in the list's viewport, or a point below the last line for -1.
QPoint LinePoint(TListBox& list, int line) {
  // The list is not scrolled, so a line must already be in view for its point to lie inside the
  // viewport.
  QListWidget* widget = ListOf(list);
  if (line >= 0) return widget->visualItemRect(widget->item(line)).center();
  const int count = widget->count();
  const QRect last = count > 0 ? widget->visualItemRect(widget->item(count - 1)) : QRect();
  // With the last line's bottom at 99 the point is (20, 139); in an empty list it is (20, 40).
  QPoint below(20, (count > 0 ? last.bottom() : 0) + 40);
  EXPECT_FALSE(widget->indexAt(below).isValid()) << "the list has no room below its last line";
  return below;
}

void Send(QWidget* target, TShortCut key) {
  const QKeySequence keys = KeySequenceOf(key);
  // The assertion leaves only Send: the test is marked as failed, but the caller runs on without
  // the key sent.
  ASSERT_EQ(keys.count(), 1) << "a key Qt cannot name: " << key;
  QTest::keyClick(target, keys[0].key(), keys[0].keyboardModifiers());
}

ShownItem ShownOf(const QAction* action) {
  ShownItem shown;
  // As Qt draws it: "&&" is an '&', a single '&' marks the access key and is not drawn.
  const QString text = action->text();
  QString drawn;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The increment steps over the marker, and the character after it is then copied whatever it
    // is: "Save && E&xit" becomes "Save & Exit". A lone '&' at the very end leaves the loop.
    if (text[i] == QLatin1Char('&') && ++i >= text.size()) break;
    drawn += text[i];
  }
  shown.caption = action->isSeparator() ? AnsiString("-") : FromWideLossy(ToWide(drawn));
  shown.shortcut = ShortCutOf(action->shortcut());
  shown.enabled = action->isEnabled();
  shown.checkable = action->isCheckable();
  shown.checked = action->isChecked();
  if (const QMenu* menu = action->menu()) {
    // Submenus are read by recursion, so the result mirrors the whole tree below this action.
    for (const QAction* item : menu->actions()) shown.items.push_back(ShownOf(item));
  }
  return shown;
}

}  // namespace

bool ShowActive(TForm& form) {
  form.Show();
  QMainWindow* window = &WindowOf(form);
  window->activateWindow();  // no window manager does it under a bare X server
  return QTest::qWaitForWindowActive(window);
}

bool ShowExposed(TForm& form) {
  form.Show();
  // Being exposed does not make the window active, so keys sent through PressKey without a control
  // need ShowActive instead.
  return QTest::qWaitForWindowExposed(&WindowOf(form));
}

void PressKey(TShortCut key) {
  QWidget* target = QApplication::activeWindow();
  ASSERT_NE(target, nullptr) << "no window is active";
  // The key goes to the window itself, not to the control in it that has the focus.
  Send(target, key);
}

void PressKey(TControl& control, TShortCut key) {
  Send(WidgetOf(control), key);
}

void TypeText(TControl& control, const WideString& text) {
  // Each UTF-16 unit is a key click of its own, carrying its text but no known key code. It goes
  // straight to the control, focused or not.
  for (const QChar c : ToQString(text)) {
    QTest::sendKeyEvent(QTest::Click, WidgetOf(control), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
  }
}

void ClickLine(TListBox& list, int line) {
  QTest::mouseClick(ListOf(list)->viewport(), Qt::LeftButton, Qt::NoModifier,
                    LinePoint(list, line));
}

// As a window system delivers it: the second press comes before the double click.
void DoubleClickLine(TListBox& list, int line) {
  const QPoint at = LinePoint(list, line);
  QWidget* area = ListOf(list)->viewport();
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, at);
}

namespace {

QPoint NodePoint(TTreeView& tree, TTreeNode& node) {
  auto* widget = static_cast<QTreeWidget*>(WidgetOf(tree));
  QTreeWidgetItem* item = node.GetPeer().item;
  // Scrolling comes first because the rectangle is relative to the viewport and would be out of
  // date after it.
  widget->scrollToItem(item);
  const QRect r = widget->visualItemRect(item);
  EXPECT_TRUE(r.isValid()) << "the node has no row: a folder above it is closed";
  return {r.left() + 40, r.center().y()};
}

}  // namespace

void ClickNode(TTreeView& tree, TTreeNode& node) {
  const QPoint at = NodePoint(tree, node);
  QTest::mouseClick(static_cast<QTreeWidget*>(WidgetOf(tree))->viewport(), Qt::LeftButton,
                    Qt::NoModifier, at);
}

void DoubleClickNode(TTreeView& tree, TTreeNode& node) {
  const QPoint at = NodePoint(tree, node);
  QWidget* area = static_cast<QTreeWidget*>(WidgetOf(tree))->viewport();
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, at);
}

void ClickHeader(TTreeView& tree, int column) {
  QHeaderView* header = static_cast<QTreeWidget*>(WidgetOf(tree))->header();
  // The section's position already allows for horizontal scrolling: a column at 100 that is 60
  // wide is clicked at x = 130.
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(x, header->height() / 2));
}

void RightClickLine(TListBox& list, int line) {
  const QPoint at = LinePoint(list, line);
  QWidget* area = ListOf(list)->viewport();
  // The list's menu filter finds the line from the global position, so that must match the local
  // one. The filter then selects the line; for -1 it finds none and opens no menu.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
  QCoreApplication::sendEvent(area, &event);
}

void DragBelowLastLine(TListBox& list, int line) {
  QWidget* area = ListOf(list)->viewport();
  const QPoint from = LinePoint(list, line);
  const QPoint below = LinePoint(list, -1);
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
  // A move has no button that caused it, but the left one must be listed as held, or the list
  // would see plain hovering and not a drag.
  QMouseEvent drag(QEvent::MouseMove, QPointF(below), area->mapToGlobal(QPointF(below)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(area, &drag);
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, below);
}

void PressMenuKey(TControl& control) {
  QWidget* widget = WidgetOf(control);
  const QPoint at = widget->rect().center();
  // Sent to the widget, not its viewport, as the Menu key does. With the keyboard as reason, a
  // list box places its menu by the selected line and ignores this position.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
  QCoreApplication::sendEvent(widget, &event);
}

void ChooseFromMenu(TMenuItem& item) {
  // No menu is opened, and a disabled action does nothing when triggered.
  item.GetPeer().action->trigger();
}

TPoint LineCentreOnScreen(TListBox& list, int line) {
  const QPoint at = ListOf(list)->viewport()->mapToGlobal(LinePoint(list, line));
  return {at.x(), at.y()};
}

TRect WorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect area = screen->availableGeometry();
  // The right and bottom edges lie one past the last pixel: left 0 and width 800 give 800, where
  // QRect::right() would give 799.
  return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  // Events are processed between the checks, so the condition may depend on timers or posted work.
  // False means that the time ran out.
  return QTest::qWaitFor(done, milliseconds);
}

void Wait(int milliseconds) {
  QTest::qWait(milliseconds);
}

std::vector<ShownItem> MenuBarShown(TForm& form) {
  std::vector<ShownItem> menus;
  for (const QAction* menu : WindowOf(form).menuBar()->actions()) menus.push_back(ShownOf(menu));
  return menus;
}

std::vector<ShownShortCut> ShortCutsShown(TForm& form) {
  std::vector<ShownShortCut> keys;
  QMainWindow& window = WindowOf(form);
  for (const QAction* action : window.actions()) {
    if (action->shortcut().isEmpty()) continue;
    // An action can belong to the window and a menu at once; one held by the window alone is a
    // shortcut no menu shows.
    const bool inMenu = std::ranges::any_of(action->associatedObjects(), [](const QObject* object) {
      return qobject_cast<const QMenu*>(object) != nullptr;
    });
    keys.push_back({ShortCutOf(action->shortcut()), inMenu});
  }
  // QShortcut objects are not actions, so the loop above misses them. The search covers children
  // at every depth.
  for (const QShortcut* shortcut : window.findChildren<QShortcut*>()) {
    keys.push_back({ShortCutOf(shortcut->key()), false});
  }
  return keys;
}

}  // namespace vcl::testing
