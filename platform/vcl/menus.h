// The menu bar, popup menus and their items.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/keys.h"

namespace vcl {

class TForm;

// A menu item: a command, a separator (caption "-"), or, once items are added to it, a menu of
// its own. Enabled gates the item and, for a menu, every item in it with their shortcuts. A
// check item's mark changes only through SetChecked (the click does not toggle it by itself).
class TMenuItem : public TComponent {
 public:
  struct Peer;
  explicit TMenuItem(TForm* owner);
  ~TMenuItem() override;

  void SetCaption(const AnsiString& caption);  // shown as written: '&' marks no access key
  AnsiString Caption() const { return caption_; }
  bool IsSeparator() const { return caption_ == "-"; }
  void SetShortCut(TShortCut shortcut);
  TShortCut ShortCut() const { return shortcut_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Whether a click would run it: it and every menu above it are enabled.
  bool Gated() const;
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Checkable() const { return checkable_; }
  void SetCheckable(bool checkable);  // shows a check mark
  // Shown as the item's tooltip in a popup menu, a disabled item's too (to say why it is).
  void SetHint(const AnsiString& hint);
  AnsiString Hint() const { return hint_; }

  // Makes `item` the last item of this menu.
  void Add(TMenuItem* item);
  const std::vector<TMenuItem*>& Children() const { return children_; }
  TMenuItem* Parent() const { return parent_; }

  TNotifyEvent OnClick;
  // What a user's click does: OnClick through the application's handler (not while another
  // command runs; an exception is shown, EAbort silently dropped). Nothing while gated.
  void Click();

  Peer& GetPeer() const { return *peer_; }

 private:
  friend class TMainMenu;
  // Tells the window system whether the item, and those under it, can be used.
  void UpdateGate();
  void ShowGate(bool open);  // the wing's part
  std::unique_ptr<Peer> peer_;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> children_;
  AnsiString caption_;
  AnsiString hint_;
  TShortCut shortcut_ = scNone;
  bool enabled_ = true;
  bool checked_ = false;
  bool checkable_ = false;
};

// A menu that comes up where it is asked for (TListBox::SetPopupMenu), its items TMenuItems.
// It is shown through the modal seam, which says which item was chosen.
class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TForm* owner);
  ~TPopupMenu() override;
  void Add(TMenuItem* item);  // as the last item
  const std::vector<TMenuItem*>& Items() const { return items_; }

  // Runs before the menu comes up, so that the handler can set its items for that place.
  TNotifyEvent OnPopup;
  // OnPopup through the application's handler, then the menu at the screen point X, Y until the
  // user chooses an item (which then runs as its Click) or none. Nothing comes up while another
  // command runs or when OnPopup failed.
  void Popup(int X, int Y);

 private:
  std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TForm* owner);
  void Add(TMenuItem* menu);  // a menu of the bar
  const std::vector<TMenuItem*>& Items() const { return items_; }

 private:
  void ShowInBar(TMenuItem* menu);  // the wing's part
  TForm* owner_;
  std::vector<TMenuItem*> items_;
};

}  // namespace vcl
