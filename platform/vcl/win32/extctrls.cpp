// The panel over an area of the wing's own, and the form's actions over the command ids its
// accelerators run.
#include "platform/vcl/extctrls.h"

#include "platform/vcl/actnlist.h"
#include "platform/vcl/win32/peers.h"

namespace vcl {

// ---- TPanel

namespace {

std::unique_ptr<TControl::Peer> MakePanel(TForm* owner) {
  auto peer = win32::MakePeer(owner, win32::AreaClassName(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  const ::HWND window = peer->window.Handle();
  win32::MarkArea(window, win32::AreaKind::kPanel);
  peer->preferred = [window](int width) { return win32::AreaPreferred(window, width); };
  return peer;
}

}  // namespace

TPanel::TPanel(TForm* owner) : TControl(owner, MakePanel(owner)) {}

TPanel::~TPanel() = default;

// ---- TAction

// A command of the form: its shortcut is one of the form's accelerators wherever the focus is,
// and leaves the form's accelerators while the action is disabled.
TAction::TAction(TForm* owner) : TComponent(owner), peer_(std::make_unique<Peer>()) {
  peer_->owner = owner;
  peer_->command = win32::AddCommand(owner, [this] { Execute(); });
}

TAction::~TAction() {
  win32::RemoveCommand(peer_->command);
}

void TAction::SetShortCut(TShortCut shortcut) {
  shortcut_ = shortcut;
  win32::SetCommandKey(peer_->command, shortcut_, enabled_, false);
}

void TAction::SetEnabled(bool enabled) {
  enabled_ = enabled;
  win32::SetCommandKey(peer_->command, shortcut_, enabled_, false);
}

}  // namespace vcl
