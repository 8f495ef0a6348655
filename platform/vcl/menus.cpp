// The rules of menus that both window systems share: the gate of a menu over its items, a click
// through the application's handler, and a popup menu asked through the modal seam.
#include "platform/vcl/menus.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"

namespace vcl {

bool TMenuItem::Gated() const {
  return enabled_ && (!parent_ || parent_->Gated());
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  UpdateGate();
}

void TMenuItem::UpdateGate() {
  ShowGate(Gated());
  for (TMenuItem* child : children_) child->UpdateGate();
}

void TMenuItem::Click() {
  if (!Gated()) return;
  Application->HandleMessage([this] {
    if (OnClick) OnClick(this);
  });
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TForm* owner) : TComponent(owner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem* item) {
  items_.push_back(item);
}

void TPopupMenu::Popup(int X, int Y) {
  bool ready = false;
  Application->HandleMessage([this, &ready] {
    if (OnPopup) OnPopup(this);
    ready = true;
  });
  if (!ready) return;
  PopupRequest request;
  request.x = X;
  request.y = Y;
  for (const TMenuItem* item : items_) {
    request.items.push_back({item->IsSeparator() ? WideString() : ToWide(item->Caption()),
                             item->IsSeparator(), item->Gated(), item->Checkable(), item->Checked(),
                             ToWideForDisplay(item->Hint()), item->ShortCut()});
  }
  const std::optional<int> chosen = Modal().PopupMenu(request);
  if (chosen && *chosen >= 0 && static_cast<std::size_t>(*chosen) < items_.size()) {
    items_[static_cast<std::size_t>(*chosen)]->Click();
  }
}

// ---- TMainMenu

TMainMenu::TMainMenu(TForm* owner) : TComponent(owner), owner_(owner) {}

void TMainMenu::Add(TMenuItem* menu) {
  items_.push_back(menu);
  menu->parent_ = nullptr;
  ShowInBar(menu);
  menu->UpdateGate();
}

}  // namespace vcl
