// The application object's own rules: its forms, the one exception handler, message boxes
// through the modal seam, and the title.
#include <algorithm>
#include <stdexcept>

#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/wing.h"

namespace vcl {

namespace {
TApplication theApplication;
}  // namespace

TApplication* Application = &theApplication;

TApplication::TApplication() = default;

void TApplication::AddForm(TForm* form) {
  forms_.push_back(form);
  if (form->OnCreate) form->OnCreate(form);
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
  return MessageBoxW(ToWideForDisplay(text), ToWideForDisplay(caption), flags);
}

int TApplication::MessageBoxW(const WideString& text, const WideString& caption, int flags) {
  return Modal().MessageBox(MessageBoxRequest{text, caption, flags});
}

void TApplication::ProcessMessages() {
  wing::ProcessEvents();
}

void TApplication::ShowException(const Exception& e) {
  if (const auto* unusable = dynamic_cast<const EUnusableFileName*>(&e)) {
    MessageBoxW(unusable->Text(), ToWideForDisplay(Title()), MB_ICONERROR | MB_OK);
    return;
  }
  AnsiString message = e.Message;
  // Compared as unsigned bytes: the Czech letters (0x80 and above) sort above '.' too.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  MessageBox(message, Title(), MB_ICONERROR | MB_OK);
}

void TApplication::HandleMessage(const std::function<void()>& handler) {
  if (busy_) return;
  busy_ = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  // Nothing may leave: the handler runs inside the window system's event handler.
  try {
    handler();
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    ShowException(e);
  } catch (const std::exception& e) {
    ShowException(Exception(e.what()));
  } catch (...) {
    ShowException(Exception(AnsiString()));
  }
}

// The name without its folder and without its last extension ("vrek-tools", "vrx"). Shown
// only, never opened: a character outside the code page may become '?'.
AnsiString TApplication::Title() const {
  WideString name = ParamStrW(0);
  const std::size_t slash = name.find_last_of(u"/\\");
  if (slash != WideString::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != WideString::npos) name.erase(dot);
  return FromWideLossy(name);
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    TForm* form = forms_.back();
    forms_.pop_back();
    FreeForm(form);
  }
}

void TApplication::FreeForm(TForm* form) {
  if (!form) return;
  std::erase(theApplication.forms_, form);
  if (form->OnDestroy) form->OnDestroy(form);
  delete form;
}

}  // namespace vcl
