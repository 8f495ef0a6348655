// Base classes and events of the window framework.
#pragma once

#include <functional>

#include "platform/vcl/sysutils.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  AnsiString Name;
};

}  // namespace vcl
