// The modal seam in force, and the form that dialogs open over.
#include "platform/vcl/modal.h"

#include "platform/vcl/forms.h"

namespace vcl {
namespace {

ModalSeam* installed = nullptr;
TWeakRef<TForm> owner;  // the form a DialogOwner names

}  // namespace

ModalSeam& Modal() {
  return installed ? *installed : SystemModal();
}

void SetModal(ModalSeam* seam) {
  installed = seam;
}

TForm* DialogParent() {
  if (TForm* form = owner.get()) return form;
  return Application->MainForm();
}

DialogOwner::DialogOwner(TForm* form) : previous_(owner) {
  owner = form;
}

DialogOwner::~DialogOwner() {
  owner = previous_;
}

}  // namespace vcl
