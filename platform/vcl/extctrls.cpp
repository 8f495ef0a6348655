// The rules of the timer and of the form's actions that both window systems share: a setting
// restarts the timer, and an action runs through the application's handler, not while disabled.
#include "platform/vcl/extctrls.h"

#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"

namespace vcl {

void TTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void TAction::Execute() {
  if (!enabled_) return;
  Application->HandleMessage([this] {
    if (OnExecute) OnExecute(this);
  });
}

}  // namespace vcl
