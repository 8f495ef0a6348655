// The panel over a plain QWidget, the timer over QTimer, and the form's actions over QAction.
#include "platform/vcl/extctrls.h"

#include "platform/vcl/actnlist.h"
#include "platform/vcl/qt/peers.h"

namespace vcl {

// ---- TPanel

TPanel::TPanel(TForm* owner)
    : TControl(owner, MakePeer(owner, new QWidget(ClientAreaOf(*owner)))) {}

TPanel::~TPanel() = default;

// ---- TTimer

TTimer::TTimer(TForm* owner) : TComponent(owner), peer_(std::make_unique<Peer>()) {
  QObject::connect(&peer_->timer, &QTimer::timeout, &peer_->timer, [this] {
    if (OnTimer) Application->HandleMessage([this] { OnTimer(this); });
  });
  Restart();
}

TTimer::~TTimer() = default;

void TTimer::Restart() {
  if (enabled_ && interval_ > 0) {
    peer_->timer.start(interval_);
  } else {
    peer_->timer.stop();
  }
}

// ---- TAction

// On the window, so that its shortcut works wherever the focus is in the window. Disabling the
// action stops every way of triggering it.
TAction::TAction(TForm* owner) : TComponent(owner), peer_(std::make_unique<Peer>()) {
  peer_->action = new QAction(&WindowOf(*owner));
  peer_->action->setShortcutContext(Qt::WindowShortcut);
  WindowOf(*owner).addAction(peer_->action);
  QObject::connect(peer_->action, &QAction::triggered, peer_->action, [this] { Execute(); });
}

TAction::~TAction() {
  delete peer_->action;
}

void TAction::SetShortCut(TShortCut shortcut) {
  shortcut_ = shortcut;
  peer_->action->setShortcut(KeySequenceOf(shortcut));
}

void TAction::SetEnabled(bool enabled) {
  enabled_ = enabled;
  peer_->action->setEnabled(enabled);
}

}  // namespace vcl
