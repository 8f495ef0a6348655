// Inside the Qt wing only: the Qt objects behind the framework's forms, controls, menu items,
// nodes, actions and timers, and the conversions between their values and Qt's.
#pragma once

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QListWidget>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/modal.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace vcl {

// The window of a form: a QMainWindow whose central widget is the client area.
class FormWindow : public QMainWindow {
 public:
  FormWindow(TForm& form, QWidget* owner);

  QSize clientSize;                // as designed: central widget plus status bar; invalid until set
  std::function<void()> onClosed;  // after the user or Close() closed the window

  // Sizes the window so that the area below its menu bar has `clientSize`.
  void ApplyClientSize();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void MarkDropLine(std::optional<QPoint> at);
  TForm& form_;
  QPointer<QListWidget> marked_;  // the list whose line a drag marks
};

// The list's property that holds the line a drag marks (-1 or none: no line).
inline constexpr char kDropLineProperty[] = "vrekDropLine";

struct TForm::Peer {
  std::unique_ptr<FormWindow> window;
};

struct TControl::Peer {
  QPointer<QWidget> widget;
  TControl* control = nullptr;
  QPointer<QAction> barAction;  // in a tool bar: the action that shows and hides the widget
  TAlign align = alNone;
};

struct TTreeNode::Peer {
  QTreeWidgetItem* item = nullptr;  // the tree owns it
  QTreeWidget* tree = nullptr;      // the one it is for, before it is in it too
};

struct TMenuItem::Peer {
  QAction* action = nullptr;
  QMenu* menu = nullptr;  // once items are added
  TForm* owner = nullptr;
};

struct TAction::Peer {
  QAction* action = nullptr;
};

struct TTimer::Peer {
  QTimer timer;
};

inline FormWindow& WindowOf(const TForm& form) {
  return *form.GetPeer().window;
}

inline QWidget* WidgetOf(const TControl& control) {
  return control.GetPeer().widget.data();
}

// The widget controls of `form` are made in, unless they join a panel or a tool bar.
QWidget* ClientAreaOf(const TForm& form);

// A new control's peer: `widget` in the form's client area, shown when the area is.
std::unique_ptr<TControl::Peer> MakePeer(TForm* owner, QWidget* widget);

QKeySequence KeySequenceOf(TShortCut shortcut);
TShortCut ShortCutOf(const QKeySequence& keys);  // scNone for keys the framework does not name
// The virtual-key code of a key event's key, for OnKeyDown: VK_RETURN, VK_ESCAPE, letters and
// digits; 0 for the others.
WORD KeyDownCode(int qtKey);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers);

// The filter's choices as Qt writes them, "description (mask mask)". "*.*" means every file, but
// Qt matches it only against names with a dot, so it becomes "*".
QStringList NameFilters(const std::vector<FileFilter>& filters);

// The window a real dialog shown now opens over: an open dialog of the program, else the form
// that DialogParent names, else the active window.
QWidget* QtDialogParent();

}  // namespace vcl
