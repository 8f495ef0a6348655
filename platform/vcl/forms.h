// The form, the application object and the message loop, over QMainWindow and QApplication.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/classes.h"

class QMainWindow;
class QWidget;

namespace vcl {

class TMainMenu;
class TForm;

// A window message as the form's Dispatch receives it.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
struct TMessage {
  unsigned int Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LPARAM Result = 0;
};

inline constexpr unsigned int WM_DROPFILES = 0x233;

using HWND = TForm*;

enum TPosition { poDesigned, poDesktopCenter };

class TForm : public TComponent {
 public:
  TForm();
  ~TForm() override;

  void SetCaption(const AnsiString& caption);
  AnsiString Caption() const;
  // The area below the menu bar (the list and the status line).
  void SetClientSize(int width, int height);
  void SetPosition(TPosition position);
  void SetFont(const QString& family, int pointSize);
  void SetMenu(TMainMenu* menu);

  HWND Handle() { return this; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  // The message dispatcher. The base handles nothing; a drop of local files arrives here as
  // WM_DROPFILES with a drop handle in WParam (see shellapi.h).
  virtual void Dispatch(TMessage& Message);

  void Show();
  void Close();

  QMainWindow* Widget() const { return window_.get(); }
  QWidget* ClientWidget() const;  // the parent of the form's controls

 private:
  friend class TApplication;
  friend void DragAcceptFiles(HWND, bool);
  std::unique_ptr<QMainWindow> window_;
  TPosition position_ = poDesigned;
};

class TApplication : public TComponent {
 public:
  TApplication();

  void Initialize();
  // Constructs the form (its constructor builds its components), then calls its OnCreate. The
  // first form created is the main form.
  template <typename T>
  void CreateForm(T*& reference) {
    reference = new T();
    AddForm(reference);
  }
  // Shows the main form and runs the message loop until it is closed; then destroys every form
  // (OnDestroy first).
  void Run();

  // A modal message box through the modal seam; returns IDOK, IDYES, IDNO or IDCANCEL.
  int MessageBox(const AnsiString& text, const AnsiString& caption, int flags);
  // The same box for a text that holds characters Windows-1250 lacks (a file's real name).
  int MessageBoxW(const QString& text, const QString& caption, int flags);
  // Lets pending events through (repaints included).
  void ProcessMessages();
  // The message (with a period appended when its last character sorts above '.') in an error
  // box under the application's title; a file name Windows-1250 cannot represent is shown as it
  // is (EUnusableFileName).
  void ShowException(const Exception& e);
  // Runs one message handler: refused while another runs (no command nests inside another);
  // EAbort is dropped silently, any other exception shown with ShowException.
  void HandleMessage(const std::function<void()>& handler);
  // True while a message handler runs.
  bool Busy() const { return busy_; }

  // The program file's name without its extension.
  AnsiString Title() const;
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }

  // Destroys every form (OnDestroy first), newest first. Run does this at its end; tests may too.
  void DestroyForms();

 private:
  void AddForm(TForm* form);
  std::vector<TForm*> forms_;
  bool busy_ = false;
};

// The one application object. A QApplication must exist before it is used.
extern TApplication* Application;

}  // namespace vcl
