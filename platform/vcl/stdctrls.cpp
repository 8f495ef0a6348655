// The list box over QListWidget and the status line over QStatusBar, Windows-1250 at the edge.
#include "platform/vcl/stdctrls.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMargins>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <optional>
#include <string>

#include "platform/vcl/bytes.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/qtext.h"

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

// Keeps a control's distances to the four sides of its parent. The distances are taken when the
// control is first shown, once the form has its designed size (the status bar and the menu bar
// in place), and again whenever the control is moved.
class AllSidesAnchor : public QObject {
 public:
  explicit AllSidesAnchor(QWidget* control) : QObject(control), control_(control) {
    setObjectName(kName);
    control->installEventFilter(this);
    control->parentWidget()->installEventFilter(this);
    if (control->isVisible()) Capture();
  }

  static AllSidesAnchor* Of(QWidget* control) {
    return control->findChild<AllSidesAnchor*>(kName, Qt::FindDirectChildrenOnly);
  }

  // The control was moved: distances from where it stands now.
  void Moved() {
    if (margins_) Capture();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == control_ && event->type() == QEvent::Show && !margins_) {
      Capture();
    } else if (watched == control_->parentWidget() && event->type() == QEvent::Resize && margins_) {
      control_->setGeometry(control_->parentWidget()->rect().marginsRemoved(*margins_));
    }
    return false;
  }

 private:
  static constexpr const char* kName = "vcl-anchor-all-sides";

  void Capture() {
    const QRect area = control_->parentWidget()->rect();
    const QRect box = control_->geometry();
    margins_ = QMargins(box.left() - area.left(), box.top() - area.top(),
                        area.right() - box.right(), area.bottom() - box.bottom());
  }

  QWidget* control_;
  std::optional<QMargins> margins_;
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

std::optional<WORD> VirtualKey(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return VK_RETURN;
  if (key == Qt::Key_Escape) return VK_ESCAPE;
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return static_cast<WORD>(key);  // the letters' and digits' codes are their ASCII codes
  }
  return std::nullopt;
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift.insert(ssShift);
  if (modifiers & Qt::AltModifier) shift.insert(ssAlt);
  if (modifiers & Qt::ControlModifier) shift.insert(ssCtrl);
  return shift;
}

}  // namespace

// The list box's keys and its popup menu: the keys reach the list, the mouse's context menu its
// viewport.
class ListBoxEvents : public QObject {
 public:
  explicit ListBoxEvents(TListBox& box) : QObject(box.list_), box_(box) {
    box.list_->installEventFilter(this);
    box.list_->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && watched == box_.list_) {
      return KeyDown(*static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::ContextMenu && box_.popupMenu_) {
      ContextMenu(*static_cast<QContextMenuEvent*>(event));
      return true;
    }
    return false;
  }

 private:
  bool KeyDown(const QKeyEvent& event) {
    const std::optional<WORD> code = VirtualKey(event.key());
    if (!code || !box_.OnKeyDown) return false;
    WORD key = *code;
    Application->HandleMessage([&] { box_.OnKeyDown(&box_, key, ShiftOf(event.modifiers())); });
    return key == 0;
  }

  void ContextMenu(const QContextMenuEvent& event) {
    QListWidget* list = box_.list_;
    QPoint at = event.globalPos();
    if (event.reason() == QContextMenuEvent::Mouse) {
      const QPoint inView = list->viewport()->mapFromGlobal(event.globalPos());
      QListWidgetItem* item = list->itemAt(inView);
      if (!item) return;
      box_.SetItemIndex(list->row(item));
    } else {
      const int line = box_.ItemIndex();
      if (line < 0) return;
      QListWidgetItem* item = list->item(line);
      list->scrollToItem(item);
      at = list->viewport()->mapToGlobal(list->visualItemRect(item).bottomLeft());
    }
    box_.popupMenu_->Popup(at.x(), at.y());
  }

  TListBox& box_;
};

// ---- TStrings

int TStrings::Count() const {
  return list_->count();
}

AnsiString TStrings::Strings(int index) const {
  if (index < 0 || index >= list_->count()) {
    throw Exception("List index out of bounds (" + IntToStr(index) + ")");
  }
  return FromBytes(list_->item(index)->data(kBytesRole).toByteArray());
}

std::vector<AnsiString> TStrings::Lines() const {
  std::vector<AnsiString> lines;
  lines.reserve(static_cast<std::size_t>(list_->count()));
  for (int i = 0; i < list_->count(); ++i) lines.push_back(Strings(i));
  return lines;
}

void TStrings::Add(const AnsiString& line) {
  auto* item = new QListWidgetItem(ToQStringForDisplay(line));
  item->setData(kBytesRole, ToBytes(line));
  list_->addItem(item);
}

void TStrings::Clear() {
  list_->clear();
}

// ---- TListBox

TListBox::TListBox(TForm* owner)
    : Items(new TStrings(nullptr)), list_(new ListWidget(owner->ClientWidget())) {
  // Items is declared, and so made, before the widget: aim it at the widget now.
  *Items = TStrings(list_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSortingEnabled(false);
  new ListBoxEvents(*this);
  QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this](QListWidgetItem*) {
    if (OnDblClick) Application->HandleMessage([this] { OnDblClick(this); });
  });
  if (owner->ClientWidget()->isVisible()) list_->show();
}

TListBox::~TListBox() {
  delete list_;
  delete Items;
}

int TListBox::ItemIndex() const {
  const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void TListBox::SetItemIndex(int index) {
  if (index >= 0 && index < list_->count()) {
    list_->setCurrentRow(index);  // selects it: single selection
    list_->scrollToItem(list_->item(index));
  } else {
    list_->setCurrentRow(-1);
    list_->clearSelection();
  }
}

void TListBox::SetBounds(int left, int top, int width, int height) {
  list_->setGeometry(left, top, width, height);
  if (AllSidesAnchor* anchor = AllSidesAnchor::Of(list_)) anchor->Moved();
}

void TListBox::SetAnchorsAll(bool all) {
  AllSidesAnchor* anchor = AllSidesAnchor::Of(list_);
  if (all && !anchor) {
    new AllSidesAnchor(list_);
  } else if (!all) {
    delete anchor;
  }
}

void TListBox::SetFont(const TFontSpec& font) {
  list_->setFont(font.fixedPitch ? FixedPitchFont(font.family, font.pointSize)
                                 : QFont(font.family, font.pointSize));
}

void TListBox::SetItemHeight(int pixels) {
  list_->setUniformItemSizes(true);  // one height for all lines: a long list lays out at once
  QAbstractItemDelegate* old = list_->itemDelegate();
  list_->setItemDelegate(new FixedHeightDelegate(pixels, list_));
  if (old && old->parent() == list_) delete old;
}

void TListBox::SetVisible(bool visible) {
  list_->setVisible(visible);
}

void TListBox::SetPopupMenu(TPopupMenu* menu) {
  popupMenu_ = menu;
}

// ---- TStatusBar

TStatusBar::TStatusBar(TForm* owner)
    : bar_(new QStatusBar(owner->Widget())), label_(new QLabel(bar_)) {
  owner->Widget()->setStatusBar(bar_);
  label_->setTextFormat(Qt::PlainText);
  // A long text is cut at the edge instead of widening the window.
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Permanent: a temporary message (a menu item's status tip on hover) never hides it.
  bar_->addPermanentWidget(label_, 1);
}

AnsiString TStatusBar::SimpleText() const {
  return FromBytes(label_->property("vcl-bytes").toByteArray());
}

void TStatusBar::SetSimpleText(const AnsiString& text) {
  label_->setProperty("vcl-bytes", ToBytes(text));
  label_->setText(ToQStringForDisplay(text));
}

void TStatusBar::SetHeight(int pixels) {
  bar_->setFixedHeight(pixels);
}

}  // namespace vcl
