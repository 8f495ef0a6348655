// Menu items over QAction and QMenu: captions taken verbatim, gating, check marks, shortcuts.
#include "platform/vcl/menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/vcl/bytes.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qtext.h"

namespace vcl {
namespace {

constexpr const char* kCaptionProperty = "vcl-caption";
constexpr const char* kHintProperty = "vcl-hint";

// A caption is shown as written: '&' is no mnemonic marker here.
QString ActionText(const AnsiString& caption) {
  QString text = ToQString(caption);
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  return text;
}

}  // namespace

TShortCut TextToShortCut(const char* text) {
  return QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
}

// ---- TMenuItem

TMenuItem::TMenuItem(TForm* owner) : owner_(owner), action_(new QAction(owner->Widget())) {
  // On the window too, so that its shortcut works wherever the focus is in the window. The
  // gate below disables the action itself, which stops every way of triggering it.
  action_->setShortcutContext(Qt::WindowShortcut);
  owner->Widget()->addAction(action_);
  QObject::connect(action_, &QAction::triggered, action_, [this](bool checked) {
    if (action_->isCheckable()) {
      // Qt has just flipped the mark; only the handler's SetChecked may change it.
      const QSignalBlocker quiet(action_);
      action_->setChecked(!checked);
    }
    Click();
  });
}

TMenuItem::~TMenuItem() {
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  for (TMenuItem* child : children_) child->parent_ = nullptr;
  delete menu_;
  delete action_;
}

void TMenuItem::SetCaption(const AnsiString& caption) {
  action_->setProperty(kCaptionProperty, ToBytes(caption));
  // A separator is a plain line: some styles draw a separator's text beside it.
  const bool separator = caption == "-";
  action_->setSeparator(separator);
  action_->setText(separator ? QString() : ActionText(caption));
  if (menu_) menu_->setTitle(action_->text());
}

AnsiString TMenuItem::Caption() const {
  return FromBytes(action_->property(kCaptionProperty).toByteArray());
}

void TMenuItem::SetShortCut(const TShortCut& shortcut) {
  action_->setShortcut(shortcut);
}

TShortCut TMenuItem::ShortCut() const {
  return action_->shortcut();
}

bool TMenuItem::Enabled() const {
  return enabled_;
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  UpdateGate();
}

bool TMenuItem::Checked() const {
  return action_->isChecked();
}

// A mark set on a plain item shows it, as the framework does.
void TMenuItem::SetChecked(bool checked) {
  if (checked) action_->setCheckable(true);
  action_->setChecked(checked);
}

void TMenuItem::SetCheckable(bool checkable) {
  action_->setCheckable(checkable);
}

void TMenuItem::SetHint(const AnsiString& hint) {
  action_->setProperty(kHintProperty, ToBytes(hint));
  action_->setToolTip(ToQStringForDisplay(hint));
}

AnsiString TMenuItem::Hint() const {
  return FromBytes(action_->property(kHintProperty).toByteArray());
}

void TMenuItem::Add(TMenuItem* item) {
  Menu()->addAction(item->action_);
  children_.push_back(item);
  item->parent_ = this;
  item->UpdateGate();
}

QMenu* TMenuItem::Menu() {
  if (!menu_) {
    menu_ = new QMenu(owner_->Widget());
    menu_->setTitle(action_->text());
    action_->setMenu(menu_);
    owner_->Widget()->removeAction(action_);  // a menu has no command of its own
    UpdateGate();
  }
  return menu_;
}

void TMenuItem::Click() {
  if (!action_->isEnabled()) return;  // the gate: this item and every menu above it
  Application->HandleMessage([this] {
    if (OnClick) OnClick(this);
  });
}

// The action is enabled exactly when this item and every menu above it are.
void TMenuItem::UpdateGate() {
  const bool open = enabled_ && (!parent_ || parent_->action_->isEnabled());
  action_->setEnabled(open);
  if (menu_) menu_->setEnabled(open);
  for (TMenuItem* child : children_) child->UpdateGate();
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TForm* owner) : menu_(new QMenu(owner->Widget())) {
  menu_->setToolTipsVisible(true);
}

TPopupMenu::~TPopupMenu() {
  delete menu_;
}

void TPopupMenu::Add(TMenuItem* item) {
  menu_->addAction(item->Action());
  items_.push_back(item);
}

void TPopupMenu::Popup(int X, int Y) {
  bool ready = false;
  Application->HandleMessage([this, &ready] {
    if (OnPopup) OnPopup(this);
    ready = true;
  });
  if (ready) menu_->popup(QPoint(X, Y));
}

// ---- TMainMenu

TMainMenu::TMainMenu(TForm* owner) : owner_(owner) {}

void TMainMenu::Add(TMenuItem* menu) {
  owner_->Widget()->menuBar()->addAction(menu->action_);
  items_.push_back(menu);
  menu->parent_ = nullptr;
  menu->UpdateGate();
}

}  // namespace vcl
