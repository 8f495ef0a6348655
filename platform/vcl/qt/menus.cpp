// Menu items over QAction and QMenu: captions taken verbatim, check marks, shortcuts, and the
// gate shown as the action's and the menu's state.
#include "platform/vcl/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"

namespace vcl {
namespace {

// A caption is shown as written: '&' is no mnemonic marker here.
QString ActionText(const AnsiString& caption) {
  QString text = ToQString(caption);
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  return text;
}

}  // namespace

// On the window too, so that its shortcut works wherever the focus is in the window. The gate
// disables the action itself, which stops every way of triggering it.
TMenuItem::TMenuItem(TForm* owner) : TComponent(owner), peer_(std::make_unique<Peer>()) {
  peer_->owner = owner;
  QAction* action = peer_->action = new QAction(&WindowOf(*owner));
  action->setShortcutContext(Qt::WindowShortcut);
  WindowOf(*owner).addAction(action);
  QObject::connect(action, &QAction::triggered, action, [this, action] {
    if (action->isCheckable()) {
      // Qt has just flipped the mark; only the handler's SetChecked may change it.
      const QSignalBlocker quiet(action);
      action->setChecked(checked_);
    }
    Click();
  });
}

TMenuItem::~TMenuItem() {
  if (parent_) std::erase(parent_->children_, this);
  for (TMenuItem* child : children_) child->parent_ = nullptr;
  delete peer_->menu;
  delete peer_->action;
}

void TMenuItem::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  // A separator is a plain line: some styles draw a separator's text beside it.
  peer_->action->setSeparator(IsSeparator());
  peer_->action->setText(IsSeparator() ? QString() : ActionText(caption));
  if (peer_->menu) peer_->menu->setTitle(peer_->action->text());
}

void TMenuItem::SetShortCut(TShortCut shortcut) {
  shortcut_ = shortcut;
  peer_->action->setShortcut(KeySequenceOf(shortcut));
}

// A mark set on a plain item shows it, as the framework does.
void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  if (checked) SetCheckable(true);
  peer_->action->setChecked(checked);
}

void TMenuItem::SetCheckable(bool checkable) {
  checkable_ = checkable;
  peer_->action->setCheckable(checkable);
}

void TMenuItem::SetHint(const AnsiString& hint) {
  hint_ = hint;
  peer_->action->setToolTip(ToQStringForDisplay(hint));
}

void TMenuItem::Add(TMenuItem* item) {
  if (!peer_->menu) {
    QMainWindow& window = WindowOf(*peer_->owner);
    peer_->menu = new QMenu(&window);
    peer_->menu->setTitle(peer_->action->text());
    peer_->action->setMenu(peer_->menu);
    window.removeAction(peer_->action);  // a menu has no command of its own
    ShowGate(Gated());
  }
  peer_->menu->addAction(item->peer_->action);
  children_.push_back(item);
  item->parent_ = this;
  item->UpdateGate();
}

void TMenuItem::ShowGate(bool open) {
  peer_->action->setEnabled(open);
  if (peer_->menu) peer_->menu->setEnabled(open);
}

void TMainMenu::ShowInBar(TMenuItem* menu) {
  WindowOf(*owner_).menuBar()->addAction(menu->GetPeer().action);
}

}  // namespace vcl
