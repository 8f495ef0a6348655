// Menu items over the system's menus: captions taken verbatim with the shortcut after a tab,
// check marks, and the gate shown as the item's state and kept from its shortcut.
#include <algorithm>

#include "platform/vcl/win32/peers.h"

namespace vcl {
namespace {

// A caption is shown as written: '&' marks no access key here.
std::wstring ItemText(const TMenuItem& item) {
  std::wstring text;
  for (const char16_t c : ToWideForDisplay(item.Caption())) {
    if (c == u'&') text += L'&';
    text += static_cast<wchar_t>(c);
  }
  if (item.ShortCut() != scNone) {
    text += L'\t';
    text += win32::Wide(ToWide(ShortCutToText(item.ShortCut())));
  }
  return text;
}

// Where the item with `command` stands in `menu`; -1 when it is not there.
int PositionIn(HMENU menu, WORD command) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    if (GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) && info.wID == command) return i;
  }
  return -1;
}

// The item as its menu shows it. A check item carries its kind as the item's data, which the
// menu keeps for it.
MENUITEMINFOW Describe(const TMenuItem& item, std::wstring& text) {
  const TMenuItem::Peer& peer = item.GetPeer();
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_DATA;
  info.wID = peer.command;
  info.fType = item.IsSeparator() ? MFT_SEPARATOR : MFT_STRING;
  info.fState =
      (item.Gated() ? MFS_ENABLED : MFS_GRAYED) | (item.Checked() ? MFS_CHECKED : MFS_UNCHECKED);
  info.hSubMenu = peer.menu;
  info.dwItemData = item.Checkable() ? 1 : 0;
  if (!item.IsSeparator()) {
    text = ItemText(item);
    info.fMask |= MIIM_STRING;
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(text.size());
  }
  return info;
}

void RedrawBar(const TMenuItem::Peer& peer) {
  const TForm::Peer& form = peer.owner->GetPeer();
  if (peer.container && peer.container == form.bar && form.menuShown) {
    DrawMenuBar(form.window.Handle());
  }
}

// The item's look in the menu it stands in, and its shortcut in the form's keys: only a command
// that can run has one.
void Refresh(const TMenuItem& item) {
  const TMenuItem::Peer& peer = item.GetPeer();
  win32::SetCommandKey(peer.command, peer.menu ? scNone : item.ShortCut(),
                       item.Gated() && !peer.menu, peer.container != nullptr);
  if (!peer.container) return;
  const int at = PositionIn(peer.container, peer.command);
  if (at < 0) return;
  std::wstring text;
  const MENUITEMINFOW info = Describe(item, text);
  SetMenuItemInfoW(peer.container, static_cast<UINT>(at), TRUE, &info);
  RedrawBar(peer);
}

void Append(HMENU menu, TMenuItem& item) {
  std::wstring text;
  const MENUITEMINFOW info = Describe(item, text);
  InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
  item.GetPeer().container = menu;
}

}  // namespace

// A click in its menu and its shortcut both come to the form as the item's command.
TMenuItem::TMenuItem(TForm* owner) : TComponent(owner), peer_(std::make_unique<Peer>()) {
  peer_->owner = owner;
  peer_->command = win32::AddCommand(owner, [this] { Click(); });
}

TMenuItem::~TMenuItem() {
  if (parent_) std::erase(parent_->children_, this);
  for (TMenuItem* child : children_) {
    child->parent_ = nullptr;
    child->peer_->container = nullptr;
  }
  if (peer_->container) {
    const int at = PositionIn(peer_->container, peer_->command);
    if (at >= 0) RemoveMenu(peer_->container, static_cast<UINT>(at), MF_BYPOSITION);
    RedrawBar(*peer_);
  }
  if (peer_->menu) DestroyMenu(peer_->menu);
  win32::RemoveCommand(peer_->command);
}

void TMenuItem::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  Refresh(*this);
}

void TMenuItem::SetShortCut(TShortCut shortcut) {
  shortcut_ = shortcut;
  Refresh(*this);
}

// A mark set on a plain item shows it, as the framework does.
void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  if (checked) checkable_ = true;
  Refresh(*this);
}

void TMenuItem::SetCheckable(bool checkable) {
  checkable_ = checkable;
  Refresh(*this);
}

void TMenuItem::SetHint(const AnsiString& hint) {
  hint_ = hint;
}

void TMenuItem::Add(TMenuItem* item) {
  if (!peer_->menu) {
    peer_->menu = CreatePopupMenu();  // a menu has no command of its own from now on
    Refresh(*this);
  }
  Append(peer_->menu, *item);
  children_.push_back(item);
  item->parent_ = this;
  item->UpdateGate();
}

void TMenuItem::ShowGate(bool /*open*/) {
  Refresh(*this);
}

void TMainMenu::ShowInBar(TMenuItem* menu) {
  TForm::Peer& form = owner_->GetPeer();
  if (!form.bar) form.bar = CreateMenu();
  TMenuItem::Peer& item = menu->GetPeer();
  if (!item.menu) item.menu = CreatePopupMenu();
  Append(form.bar, *menu);
  RedrawBar(item);
}

}  // namespace vcl
