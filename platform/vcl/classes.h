// Base classes and events of the window framework, the weak reference to a component that may
// go, and the calls posted to the window's thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/sysutils.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A part of the window that may belong to another: its owner destroys it (DestroyComponents, or
// the owner's own destruction), unless it was destroyed before, which takes it off the owner's
// list.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* ComponentOwner() const { return owner_; }
  // What it owns, oldest first.
  const std::vector<TComponent*>& Components() const { return components_; }
  // Destroys what it owns, newest first.
  void DestroyComponents();

 private:
  template <typename T>
  friend class TWeakRef;
  TComponent* owner_;
  std::vector<TComponent*> components_;
  std::shared_ptr<char> life_;  // a TWeakRef knows the component has gone once this has
};

// A reference to a component that goes by itself (a window freed when it is closed): nullptr
// once the component has been destroyed.
template <typename T>
class TWeakRef {
 public:
  TWeakRef() = default;
  TWeakRef(T* component)  // NOLINT: converts like the pointer it stands for
      : life_(component ? std::weak_ptr<char>(component->life_) : std::weak_ptr<char>()),
        component_(component) {}
  T* get() const { return life_.expired() ? nullptr : component_; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::weak_ptr<char> life_;
  T* component_ = nullptr;
};

// Calls posted to the window's thread from any thread (a worker's results, say), run there by
// the message loop in the order posted. The calls still waiting when the queue is destroyed (on
// the window's thread, once every thread that posts to it has stopped) are dropped: they never
// run.
class TMainThreadQueue {
 public:
  TMainThreadQueue();
  ~TMainThreadQueue();
  TMainThreadQueue(const TMainThreadQueue&) = delete;
  TMainThreadQueue& operator=(const TMainThreadQueue&) = delete;

  // Safe from any thread, the window's own included (then it runs once the loop comes round).
  void Post(std::function<void()> call);

 private:
  std::shared_ptr<bool> alive_;  // read and written on the window's thread only
};

}  // namespace vcl
