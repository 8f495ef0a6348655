// Components and their owners, and the calls posted to the window's thread over the wing's own
// way of posting.
#include "platform/vcl/classes.h"

#include <algorithm>

#include "platform/vcl/wing.h"

namespace vcl {

TComponent::TComponent(TComponent* owner) : owner_(owner), life_(std::make_shared<char>()) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* newest = components_.back();
    delete newest;  // takes itself off the list
  }
}

TMainThreadQueue::TMainThreadQueue() : alive_(std::make_shared<bool>(true)) {}

TMainThreadQueue::~TMainThreadQueue() {
  *alive_ = false;
}

void TMainThreadQueue::Post(std::function<void()> call) {
  wing::PostToWindowThread([alive = alive_, call = std::move(call)] {
    if (*alive) call();
  });
}

}  // namespace vcl
