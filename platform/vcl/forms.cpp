// The rules of forms that both window systems share: the forms a form owns, and what a close
// asks for.
#include "platform/vcl/forms.h"

#include "platform/vcl/wing.h"

namespace vcl {

std::vector<TForm*> TForm::OwnedForms() const {
  std::vector<TForm*> forms;
  for (TComponent* component : Components()) {
    if (auto* form = dynamic_cast<TForm*>(component)) forms.push_back(form);
  }
  return forms;
}

void TForm::DestroyContents() {
  for (std::vector<TForm*> owned = OwnedForms(); !owned.empty(); owned.pop_back()) {
    TApplication::FreeForm(owned.back());
  }
  DestroyComponents();
}

void TForm::Dispatch(TMessage& /*Message*/) {}

// Freed once the close has been handled: the window system is still in the form's code now. A
// form its owner destroyed meanwhile is gone already.
void TForm::Closed(TCloseAction action) {
  if (action != caFree) return;
  wing::PostToWindowThread([form = TWeakRef<TForm>(this)] {
    if (TForm* closed = form.get()) TApplication::FreeForm(closed);
  });
}

}  // namespace vcl
