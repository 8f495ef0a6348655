// The menu bar and its items, over QMenuBar, QMenu and QAction.
#pragma once

#include <QKeySequence>
#include <vector>

#include "platform/vcl/classes.h"

class QAction;
class QMenu;
class QMenuBar;

namespace vcl {

class TForm;

using TShortCut = QKeySequence;
// "Ctrl+O", "Shift+Del", "F1".
TShortCut TextToShortCut(const char* text);

// A menu item: a command (QAction), a separator (caption "-"), or, once items are added to it,
// a menu of its own. Enabled gates the item and, for a menu, every item in it with their
// shortcuts. A check item's mark changes only through SetChecked (the click does not toggle
// it by itself).
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TForm* owner);
  ~TMenuItem() override;

  void SetCaption(const AnsiString& caption);
  AnsiString Caption() const;
  void SetShortCut(const TShortCut& shortcut);
  TShortCut ShortCut() const;
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Checked() const;
  void SetChecked(bool checked);
  void SetCheckable(bool checkable);  // shows a check mark
  // Shown as the item's tooltip in a popup menu, a disabled item's too (to say why it is).
  void SetHint(const AnsiString& hint);
  AnsiString Hint() const;

  // Makes `item` the last item of this menu.
  void Add(TMenuItem* item);
  const std::vector<TMenuItem*>& Children() const { return children_; }

  TNotifyEvent OnClick;
  // What a user's click does: OnClick through the application's handler (not while another
  // command runs; an exception is shown, EAbort silently dropped). Nothing while disabled.
  void Click();

  QAction* Action() const { return action_; }
  QMenu* Menu();  // the menu of an item that holds items

 private:
  friend class TMainMenu;
  void UpdateGate();
  TForm* owner_;
  QAction* action_;
  QMenu* menu_ = nullptr;
  TMenuItem* parent_ = nullptr;
  bool enabled_ = true;
  std::vector<TMenuItem*> children_;
};

// A menu that comes up where it is asked for (TListBox::SetPopupMenu), its items TMenuItems.
class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TForm* owner);
  ~TPopupMenu() override;
  void Add(TMenuItem* item);  // as the last item
  const std::vector<TMenuItem*>& Items() const { return items_; }

  // Runs before the menu comes up, so that the handler can set its items for that place.
  TNotifyEvent OnPopup;
  // OnPopup through the application's handler, then the menu at the screen point X, Y; returns
  // at once. Nothing comes up while another command runs or when OnPopup failed.
  void Popup(int X, int Y);

  QMenu* Menu() const { return menu_; }

 private:
  QMenu* menu_;
  std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TForm* owner);
  void Add(TMenuItem* menu);  // a menu of the bar
  const std::vector<TMenuItem*>& Items() const { return items_; }

 private:
  TForm* owner_;
  std::vector<TMenuItem*> items_;
};

}  // namespace vcl
