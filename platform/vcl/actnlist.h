// A command of the form that no menu item shows: its shortcut works wherever the focus is in
// the form, as a menu item's does.
#pragma once

#include <memory>

#include "platform/vcl/classes.h"
#include "platform/vcl/keys.h"

namespace vcl {

class TForm;

class TAction : public TComponent {
 public:
  struct Peer;
  explicit TAction(TForm* owner);
  ~TAction() override;

  void SetShortCut(TShortCut shortcut);
  TShortCut ShortCut() const { return shortcut_; }
  // A disabled action's shortcut does nothing (another control may have the key then).
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  TNotifyEvent OnExecute;
  // What the shortcut does: OnExecute through the application's handler; nothing while disabled.
  void Execute();

 private:
  std::unique_ptr<Peer> peer_;
  TShortCut shortcut_ = scNone;
  bool enabled_ = true;
};

}  // namespace vcl
