// The base of the controls over QWidget: parents, bounds, alignment and anchors, visibility,
// focus; and the keys between the framework's values and Qt's.
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/vcl/controls.h"
#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"

namespace vcl {
namespace {

// Lays out the aligned controls of one parent as the framework docks them: those aligned to the
// top first, then the bottom, the left and the right, each in the order they were aligned, then
// the room left to alClient. A hidden control takes no room. The style's own margins and
// spacing stand around them in a form; a panel has no margin of its own.
class AlignLayout : public QLayout {
 public:
  explicit AlignLayout(QWidget* parent, bool margins) : QLayout(parent) {
    if (!margins) {
      setContentsMargins(0, 0, 0, 0);
      return;
    }
    // The margins of the window's own layout: the client area stands for the window.
    const QWidget* window = parent->window();
    const QStyle* style = window->style();
    setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, window),
                       style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, window),
                       style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, window),
                       style->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, window));
  }
  ~AlignLayout() override {
    for (auto& [item, how] : items_) delete item;
  }

  static AlignLayout* Of(QWidget* parent, bool margins) {
    if (auto* layout = dynamic_cast<AlignLayout*>(parent->layout())) return layout;
    return new AlignLayout(parent, margins);
  }

  // Aligns `widget` (already a child of the parent), or takes it out for alNone.
  void Align(QWidget* widget, TAlign how) {
    Remove(widget);
    if (how != alNone) items_.emplace_back(new QWidgetItem(widget), how);
    invalidate();
  }

  void addItem(QLayoutItem* item) override { items_.emplace_back(item, alClient); }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].first : nullptr;
  }
  QLayoutItem* takeAt(int index) override {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)].first;
    items_.erase(items_.begin() + index);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
  QSize sizeHint() const override { return Measure(false); }
  QSize minimumSize() const override { return Measure(true); }

  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    QRect room = rect.marginsRemoved(contentsMargins());
    for (const TAlign side : kOrder) {
      for (auto& [item, how] : items_) {
        if (how != side || item->isEmpty()) continue;
        if (side == alClient) {
          item->setGeometry(room);
          continue;
        }
        const bool across = side == alTop || side == alBottom;
        const int size = across ? HeightOf(*item, room.width()) : item->sizeHint().width();
        QRect box = room;
        switch (side) {
          case alTop:
            box.setHeight(size);
            room.setTop(room.top() + size + Gap(Qt::Vertical));
            break;
          case alBottom:
            box.setTop(room.bottom() - size + 1);
            room.setBottom(box.top() - 1 - Gap(Qt::Vertical));
            break;
          case alLeft:
            box.setWidth(size);
            room.setLeft(room.left() + size + Gap(Qt::Horizontal));
            break;
          default:  // alRight
            box.setLeft(room.right() - size + 1);
            room.setRight(box.left() - 1 - Gap(Qt::Horizontal));
            break;
        }
        item->setGeometry(box);
      }
    }
  }

 private:
  static constexpr std::array<TAlign, 5> kOrder = {alTop, alBottom, alLeft, alRight, alClient};

  void Remove(QWidget* widget) {
    const auto found = std::ranges::find_if(
        items_, [widget](const auto& entry) { return entry.first->widget() == widget; });
    if (found == items_.end()) return;
    delete found->first;
    items_.erase(found);
  }

  int Gap(Qt::Orientation orientation) const {
    if (spacing() >= 0) return spacing();
    const QWidget* parent = parentWidget();
    if (!parent) return 0;
    return parent->style()->pixelMetric(orientation == Qt::Vertical
                                            ? QStyle::PM_LayoutVerticalSpacing
                                            : QStyle::PM_LayoutHorizontalSpacing,
                                        nullptr, parent);
  }

  static int HeightOf(const QLayoutItem& item, int width) {
    if (item.hasHeightForWidth()) return item.heightForWidth(width);
    return item.sizeHint().height();
  }

  // Room for every aligned control, those docked to the sides at their size, the room left at
  // least empty: a long text in it never widens the form.
  QSize Measure(bool minimum) const {
    int width = 0;
    int height = 0;
    for (const TAlign side : {alRight, alLeft, alBottom, alTop}) {
      for (const auto& [item, how] : items_) {
        if (how != side || item->isEmpty()) continue;
        const QSize size = minimum ? item->minimumSize() : item->sizeHint();
        if (side == alLeft || side == alRight) {
          width += size.width() + Gap(Qt::Horizontal);
          height = std::max(height, size.height());
        } else {
          height += size.height() + Gap(Qt::Vertical);
          width = std::max(width, size.width());
        }
      }
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
  }

  std::vector<std::pair<QLayoutItem*, TAlign>> items_;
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

QToolBar* BarOf(const TControl::Peer& peer) {
  return peer.widget ? qobject_cast<QToolBar*>(peer.widget->parentWidget()) : nullptr;
}

// The keys the framework names, with Qt's.
constexpr std::array<std::pair<WORD, int>, 16> kNamedKeys = {{
    {VK_BACK, Qt::Key_Backspace},
    {VK_TAB, Qt::Key_Tab},
    {VK_RETURN, Qt::Key_Return},
    {VK_ESCAPE, Qt::Key_Escape},
    {VK_SPACE, Qt::Key_Space},
    {VK_PRIOR, Qt::Key_PageUp},
    {VK_NEXT, Qt::Key_PageDown},
    {VK_END, Qt::Key_End},
    {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},
    {VK_UP, Qt::Key_Up},
    {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},
    {VK_INSERT, Qt::Key_Insert},
    {VK_DELETE, Qt::Key_Delete},
    {VK_APPS, Qt::Key_Menu},
}};

int QtKeyOf(WORD key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;  // Qt's codes too
  if (key >= VK_F1 && key <= VK_F24) return Qt::Key_F1 + (key - VK_F1);
  for (const auto& [vk, qt] : kNamedKeys) {
    if (vk == key) return qt;
  }
  return 0;
}

WORD VirtualKeyOf(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
    return static_cast<WORD>(qtKey);
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
    return static_cast<WORD>(VK_F1 + (qtKey - Qt::Key_F1));
  }
  if (qtKey == Qt::Key_Enter) return VK_RETURN;
  for (const auto& [vk, qt] : kNamedKeys) {
    if (qt == qtKey) return vk;
  }
  return 0;
}

}  // namespace

// ---- keys

QKeySequence KeySequenceOf(TShortCut shortcut) {
  const int key = QtKeyOf(shortcut & 0xFF);
  if (key == 0) return QKeySequence();
  Qt::KeyboardModifiers modifiers;
  if (shortcut & scShift) modifiers |= Qt::ShiftModifier;
  if (shortcut & scCtrl) modifiers |= Qt::ControlModifier;
  if (shortcut & scAlt) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

TShortCut ShortCutOf(const QKeySequence& keys) {
  if (keys.count() != 1) return scNone;
  const QKeyCombination combination = keys[0];
  const WORD key = VirtualKeyOf(combination.key());
  if (key == 0) return scNone;
  return ShortCut(key, ShiftOf(combination.keyboardModifiers()));
}

WORD KeyDownCode(int qtKey) {
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) return VK_RETURN;
  if (qtKey == Qt::Key_Escape) return VK_ESCAPE;
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
    return static_cast<WORD>(qtKey);
  }
  return 0;
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift.insert(ssShift);
  if (modifiers & Qt::AltModifier) shift.insert(ssAlt);
  if (modifiers & Qt::ControlModifier) shift.insert(ssCtrl);
  return shift;
}

// ---- TControl

std::unique_ptr<TControl::Peer> MakePeer(TForm* owner, QWidget* widget) {
  auto peer = std::make_unique<TControl::Peer>();
  peer->widget = widget;
  if (ClientAreaOf(*owner)->isVisible()) widget->show();
  return peer;
}

TControl::TControl(TForm* owner, std::unique_ptr<Peer> peer)
    : TComponent(owner), owner_(owner), peer_(std::move(peer)) {
  peer_->control = this;
}

TControl::~TControl() {
  // In a tool bar its action holds it; else its parent does, unless it went first.
  if (peer_->barAction) {
    delete peer_->barAction.data();
  } else {
    delete peer_->widget.data();
  }
}

void TControl::SetParent(TControl* parent) {
  QWidget* widget = peer_->widget;
  QWidget* area = parent ? WidgetOf(*parent) : ClientAreaOf(*owner_);
  if (auto* bar = qobject_cast<QToolBar*>(area)) {
    peer_->barAction = bar->addWidget(widget);
    peer_->barAction->setVisible(visible_);
  } else {
    widget->setParent(area);
    widget->setVisible(visible_);
  }
  if (peer_->align != alNone) SetAlign(peer_->align);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  peer_->widget->setGeometry(left, top, width, height);
  if (AllSidesAnchor* anchor = AllSidesAnchor::Of(peer_->widget)) anchor->Moved();
}

TRect TControl::BoundsRect() const {
  const QRect box = peer_->widget->geometry();
  return {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
}

void TControl::SetAlign(TAlign align) {
  peer_->align = align;
  QWidget* widget = peer_->widget;
  if (auto* bar = qobject_cast<QToolBar*>(widget)) {
    // The window keeps its tool bars along its sides, out of the client area.
    if (auto* window = qobject_cast<QMainWindow*>(bar->parentWidget())) {
      window->addToolBar(align == alBottom  ? Qt::BottomToolBarArea
                         : align == alLeft  ? Qt::LeftToolBarArea
                         : align == alRight ? Qt::RightToolBarArea
                                            : Qt::TopToolBarArea,
                         bar);
      return;
    }
  }
  if (BarOf(*peer_)) {
    // In a tool bar the row is the tool bar's: alClient takes the room left.
    widget->setSizePolicy(align == alClient ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                          widget->sizePolicy().verticalPolicy());
    return;
  }
  QWidget* parent = widget->parentWidget();
  const bool inForm = parent == ClientAreaOf(*owner_);
  AlignLayout::Of(parent, inForm)->Align(widget, align);
}

void TControl::SetAnchorsAll(bool all) {
  AllSidesAnchor* anchor = AllSidesAnchor::Of(peer_->widget);
  if (all && !anchor) {
    new AllSidesAnchor(peer_->widget);
  } else if (!all) {
    delete anchor;
  }
}

void TControl::SetConstraints(int minWidth, int maxWidth) {
  peer_->widget->setMinimumWidth(minWidth);
  peer_->widget->setMaximumWidth(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  if (peer_->barAction) {
    peer_->barAction->setVisible(visible);  // a tool bar shows its widgets through their actions
  } else {
    peer_->widget->setVisible(visible);
  }
}

bool TControl::Showing() const {
  return peer_->widget->isVisible();
}

void TControl::SetEnabled(bool enabled) {
  peer_->widget->setEnabled(enabled);
}

bool TControl::Enabled() const {
  return peer_->widget->isEnabled();
}

void TControl::SetHint(const WideString& hint) {
  peer_->widget->setToolTip(ToQString(hint));
}

WideString TControl::Hint() const {
  return ToWide(peer_->widget->toolTip());
}

void TControl::SetFocus() {
  peer_->widget->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
  return peer_->widget->hasFocus();
}

}  // namespace vcl
