// The panel that holds other controls, and the timer.
#pragma once

#include <memory>

#include "platform/vcl/controls.h"

namespace vcl {

// A plain area that holds controls (through their SetParent), aligned within it as in a form.
class TPanel : public TControl {
 public:
  explicit TPanel(TForm* owner);
  ~TPanel() override;
};

// Runs OnTimer on the window's thread every Interval milliseconds while it is enabled (and the
// message loop runs); not while another command runs.
class TTimer : public TComponent {
 public:
  struct Peer;
  explicit TTimer(TForm* owner);
  ~TTimer() override;
  void SetInterval(int milliseconds);  // 1000 unless set
  int Interval() const { return interval_; }
  void SetEnabled(bool enabled);  // enabled unless set
  bool Enabled() const { return enabled_; }
  TNotifyEvent OnTimer;

 private:
  void Restart();
  std::unique_ptr<Peer> peer_;
  int interval_ = 1000;
  bool enabled_ = true;
};

}  // namespace vcl
