// The list box over QListWidget, Windows-1250 at the edge; the label, the edit field and the
// buttons over their Qt widgets.
#include "platform/vcl/stdctrls.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>
#include <optional>
#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"

namespace vcl {
namespace {

// The line's own bytes beside its shown text: bytes the code page leaves undefined are shown
// as a replacement character but must come back as they went in.
constexpr int kBytesRole = Qt::UserRole;

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
  }

 protected:
  // Only a selected line may look selected: the list's current line, which focus alone gives
  // it, must not pass for a selection, since the commands act on the selected line.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected)) option->state &= ~QStyle::State_HasFocus;
  }

 private:
  int height_;
};

// Whether every character a Windows-1250 line can show comes from `font` itself, one cell
// wide: a glyph the font lacks is drawn from a fallback font, whose width shifts the columns.
bool ShowsEveryLineInCells(const QFont& font) {
  if (!QFontInfo(font).fixedPitch()) return false;
  const QFontMetrics metrics(font);
  const int cell = metrics.horizontalAdvance(QLatin1Char('x'));
  std::string everyByte;
  for (int b = 0x20; b < 0x100; ++b) everyByte.push_back(static_cast<char>(b));
  for (const char32_t c : ToQStringForDisplay(everyByte).toUcs4()) {
    if (!metrics.inFontUcs4(c) || metrics.horizontalAdvance(QString::fromUcs4(&c, 1)) != cell) {
      return false;
    }
  }
  return true;
}

// `family` where it is fixed-pitch and holds every character of a list line; else the first
// that does of the desktop's fixed font, the usual fixed-pitch families and every other one
// the system has. A missing family would otherwise resolve to whatever the desktop prefers,
// a proportional font on some (with fonts-droid-fallback under a Chinese locale, say).
QFont FixedPitchFont(const QString& family, int pointSize) {
  QFont preferred(family, pointSize);
  preferred.setStyleHint(QFont::TypeWriter);
  preferred.setFixedPitch(true);
  if (ShowsEveryLineInCells(preferred)) return preferred;
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(pointSize);
  if (ShowsEveryLineInCells(fixed)) return fixed;
  QStringList candidates = {"Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono",
                            "Noto Mono",       "FreeMono",         "Nimbus Mono PS"};
  for (const QString& other : QFontDatabase::families(QFontDatabase::Latin)) {
    if (QFontDatabase::isFixedPitch(other)) candidates << other;
  }
  for (const QString& candidate : candidates) {
    const QFont font(candidate, pointSize);
    if (QFontInfo(font).family() == candidate && ShowsEveryLineInCells(font)) return font;
  }
  return QFontInfo(fixed).fixedPitch() ? fixed : preferred;  // the least bad of them
}

// A list whose selection a click on no line (below the last) leaves alone, as does a drag from
// a line down past the last one: the commands propose the selected line, and the user meant to
// pick none anew.
class ListWidget : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  // A line a drag marks gets a frame over whatever else it shows.
  void paintEvent(QPaintEvent* event) override {
    QListWidget::paintEvent(event);
    const QVariant marked = property(kDropLineProperty);
    QListWidgetItem* line = marked.isValid() ? item(marked.toInt()) : nullptr;
    if (!line) return;
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.drawRect(visualItemRect(line).adjusted(1, 1, -1, -1));
  }

  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    if (!index.isValid() && event && IsMouse(event->type())) return QItemSelectionModel::NoUpdate;
    return QListWidget::selectionCommand(index, event);
  }

 private:
  static bool IsMouse(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
  }
};

// The edit field: the window's shortcuts work while it has the
// focus, as everywhere in the window (a line edit would take some of them for its own editing
// keys: Shift+Del cuts, Ctrl+E goes to the end on X11).
class EditField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride &&
        IsWindowShortcut(*static_cast<QKeyEvent*>(event))) {
      event->ignore();
      return true;
    }
    return QLineEdit::event(event);
  }

 private:
  bool IsWindowShortcut(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    const QList<QAction*> actions = window()->actions();
    return std::ranges::any_of(actions, [&](const QAction* action) {
      return action->isEnabled() && !action->shortcut().isEmpty() &&
             action->shortcut().matches(pressed) == QKeySequence::ExactMatch;
    });
  }
};

// Hands the keys that have a code (KeyDownCode) to `handler` through the application's handler;
// a key the handler took (set to 0) goes no further.
class KeyDownFilter : public QObject {
 public:
  KeyDownFilter(QWidget* widget, TControl& control, const TKeyEvent& handler)
      : QObject(widget), widget_(widget), control_(control), handler_(handler) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_ || event->type() != QEvent::KeyPress || !handler_) return false;
    const auto& pressed = *static_cast<QKeyEvent*>(event);
    WORD key = KeyDownCode(pressed.key());
    if (key == 0) return false;
    Application->HandleMessage([&] { handler_(&control_, key, ShiftOf(pressed.modifiers())); });
    return key == 0;
  }

 private:
  QWidget* widget_;
  TControl& control_;
  const TKeyEvent& handler_;
};

// The list's popup menu: the mouse's context menu comes to its viewport, the Menu key's to the
// list.
class ListBoxMenu : public QObject {
 public:
  explicit ListBoxMenu(TListBox& box, QListWidget* list) : QObject(list), box_(box), list_(list) {
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu || !box_.PopupMenu()) return false;
    ContextMenu(*static_cast<QContextMenuEvent*>(event));
    return true;
  }

 private:
  void ContextMenu(const QContextMenuEvent& event) {
    QPoint at = event.globalPos();
    if (event.reason() == QContextMenuEvent::Mouse) {
      const QPoint inView = list_->viewport()->mapFromGlobal(event.globalPos());
      QListWidgetItem* item = list_->itemAt(inView);
      if (!item) return;
      box_.SetItemIndex(list_->row(item));
    } else {
      const int line = box_.ItemIndex();
      if (line < 0) return;
      QListWidgetItem* item = list_->item(line);
      list_->scrollToItem(item);
      at = list_->viewport()->mapToGlobal(list_->visualItemRect(item).bottomLeft());
    }
    box_.PopupMenu()->Popup(at.x(), at.y());
  }

  TListBox& box_;
  QListWidget* list_;
};

QListWidget* ListOf(const TControl::Peer* peer) {
  return static_cast<QListWidget*>(peer->widget.data());
}

}  // namespace

// ---- TStrings

int TStrings::Count() const {
  return ListOf(list_)->count();
}

AnsiString TStrings::Strings(int index) const {
  QListWidget* list = ListOf(list_);
  if (index < 0 || index >= list->count()) {
    throw Exception("List index out of bounds (" + IntToStr(index) + ")");
  }
  return FromBytes(list->item(index)->data(kBytesRole).toByteArray());
}

std::vector<AnsiString> TStrings::Lines() const {
  std::vector<AnsiString> lines;
  const int count = Count();
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) lines.push_back(Strings(i));
  return lines;
}

void TStrings::Add(const AnsiString& line) {
  auto* item = new QListWidgetItem(ToQStringForDisplay(line));
  item->setData(kBytesRole, ToBytes(line));
  ListOf(list_)->addItem(item);
}

void TStrings::Clear() {
  ListOf(list_)->clear();
}

// ---- TListBox

TListBox::TListBox(TForm* owner)
    : TControl(owner, MakePeer(owner, new ListWidget(ClientAreaOf(*owner)))),
      Items(new TStrings(&GetPeer())) {
  QListWidget* list = ListOf(&GetPeer());
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSortingEnabled(false);
  new KeyDownFilter(list, *this, OnKeyDown);
  new ListBoxMenu(*this, list);
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this](QListWidgetItem*) {
    if (OnDblClick) Application->HandleMessage([this] { OnDblClick(this); });
  });
}

TListBox::~TListBox() {
  delete Items;
}

int TListBox::ItemIndex() const {
  const QModelIndexList selected = ListOf(&GetPeer())->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void TListBox::SetItemIndex(int index) {
  QListWidget* list = ListOf(&GetPeer());
  if (index >= 0 && index < list->count()) {
    list->setCurrentRow(index);  // selects it: single selection
    list->scrollToItem(list->item(index));
  } else {
    list->setCurrentRow(-1);
    list->clearSelection();
  }
}

void TListBox::CentreOn(int index) {
  QListWidget* list = ListOf(&GetPeer());
  if (QListWidgetItem* item = list->item(index)) {
    list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
  }
}

int TListBox::TopIndex() const {
  const QListWidget* list = ListOf(&GetPeer());
  const int top = list->indexAt(QPoint(1, 1)).row();
  return std::max(top, 0);
}

void TListBox::SetTopIndex(int index) {
  QListWidget* list = ListOf(&GetPeer());
  if (list->count() == 0) return;
  list->scrollToItem(list->item(std::clamp(index, 0, list->count() - 1)),
                     QAbstractItemView::PositionAtTop);
}

int TListBox::DropLine() const {
  const QVariant marked = ListOf(&GetPeer())->property(kDropLineProperty);
  return marked.isValid() ? marked.toInt() : -1;
}

void TListBox::SetFont(const TFontSpec& font) {
  const QString family = QString::fromStdString(font.family);
  ListOf(&GetPeer())
      ->setFont(font.fixedPitch ? FixedPitchFont(family, font.pointSize)
                                : QFont(family, font.pointSize));
}

TFontSpec TListBox::Font() const {
  const QFontInfo shown(ListOf(&GetPeer())->font());
  return {shown.family().toStdString(), shown.pointSize(), shown.fixedPitch()};
}

void TListBox::SetItemHeight(int pixels) {
  QListWidget* list = ListOf(&GetPeer());
  list->setUniformItemSizes(true);  // one height for all lines: a long list lays out at once
  QAbstractItemDelegate* old = list->itemDelegate();
  list->setItemDelegate(new FixedHeightDelegate(pixels, list));
  if (old && old->parent() == list) delete old;
}

void TListBox::SetPopupMenu(TPopupMenu* menu) {
  popupMenu_ = menu;
}

// ---- TLabel

namespace {

QLabel* LabelOf(const TControl& control) {
  return static_cast<QLabel*>(WidgetOf(control));
}

QLabel* MakeLabel(TForm* owner) {
  auto* label = new QLabel(ClientAreaOf(*owner));
  label->setTextFormat(Qt::PlainText);  // list lines and names hold '<' and '&'
  return label;
}

}  // namespace

TLabel::TLabel(TForm* owner) : TControl(owner, MakePeer(owner, MakeLabel(owner))) {}

TLabel::~TLabel() = default;

void TLabel::SetCaption(const WideString& caption) {
  LabelOf(*this)->setText(ToQString(caption));
}

WideString TLabel::Caption() const {
  return ToWide(LabelOf(*this)->text());
}

void TLabel::SetWordWrap(bool wrap) {
  LabelOf(*this)->setWordWrap(wrap);
}

// ---- TEdit

namespace {

QLineEdit* EditOf(const TControl& control) {
  return static_cast<QLineEdit*>(WidgetOf(control));
}

}  // namespace

TEdit::TEdit(TForm* owner) : TControl(owner, MakePeer(owner, new EditField(ClientAreaOf(*owner)))) {
  QLineEdit* edit = EditOf(*this);
  new KeyDownFilter(edit, *this, OnKeyDown);
  QObject::connect(edit, &QLineEdit::textEdited, edit, [this] {
    if (OnChange) OnChange(this);
  });
}

TEdit::~TEdit() = default;

WideString TEdit::Text() const {
  return ToWide(EditOf(*this)->text());
}

void TEdit::SetText(const WideString& text) {
  EditOf(*this)->setText(ToQString(text));
}

void TEdit::SetTextHint(const WideString& hint) {
  EditOf(*this)->setPlaceholderText(ToQString(hint));
}

void TEdit::SelectAll() {
  EditOf(*this)->selectAll();
}

// ---- TButton and TSpeedButton

namespace {

// A click through the application's handler, as a menu item's.
void ClickThrough(TControl& button, const TNotifyEvent& onClick) {
  if (!button.Enabled()) return;
  Application->HandleMessage([&] {
    if (onClick) onClick(&button);
  });
}

}  // namespace

TButton::TButton(TForm* owner)
    : TControl(owner, MakePeer(owner, new QPushButton(ClientAreaOf(*owner)))) {
  auto* button = static_cast<QPushButton*>(WidgetOf(*this));
  QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

TButton::~TButton() = default;

void TButton::SetCaption(const WideString& caption) {
  static_cast<QPushButton*>(WidgetOf(*this))->setText(ToQString(caption));
}

WideString TButton::Caption() const {
  return ToWide(static_cast<QPushButton*>(WidgetOf(*this))->text());
}

void TButton::Click() {
  ClickThrough(*this, OnClick);
}

TSpeedButton::TSpeedButton(TForm* owner)
    : TControl(owner, MakePeer(owner, new QToolButton(ClientAreaOf(*owner)))) {
  auto* button = static_cast<QToolButton*>(WidgetOf(*this));
  button->setAutoRaise(true);
  QObject::connect(button, &QToolButton::clicked, button, [this] { Click(); });
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(TGlyph glyph) {
  auto* button = static_cast<QToolButton*>(WidgetOf(*this));
  button->setIcon(glyph == glClose ? button->style()->standardIcon(QStyle::SP_TitleBarCloseButton)
                                   : QIcon());
}

void TSpeedButton::Click() {
  ClickThrough(*this, OnClick);
}

}  // namespace vcl
