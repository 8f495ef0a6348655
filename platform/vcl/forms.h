// The form, the application object and the message loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"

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

// Where a form is first shown: as designed, in the middle of the screen, or over the middle of
// its owner.
enum TPosition { poDesigned, poDesktopCenter, poOwnerFormCenter };

// What closing a form does: nothing, hide it, or destroy it once the close is over.
enum TCloseAction { caNone, caHide, caFree };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public TComponent {
 public:
  struct Peer;
  // A form of its own, or one that belongs to `owner`: shown over it, and destroyed with it.
  explicit TForm(TForm* owner = nullptr);
  ~TForm() override;

  TForm* Owner() const { return owner_; }
  // The forms that belong to this one, oldest first.
  std::vector<TForm*> OwnedForms() const;

  void SetCaption(const AnsiString& caption);
  void SetCaption(const WideString& caption);
  AnsiString Caption() const;  // as set; a caption set as WideString, as near as Windows-1250 comes
  WideString CaptionW() const;  // as the title bar shows it
  // The area below the menu bar (the list and the status line).
  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetPosition(TPosition position);
  // Where SetPosition puts the form when it is first shown, moved by this many pixels (as
  // designed, scaled as the rest; the form stays on the screen's work area).
  void SetPositionOffset(int dx, int dy);
  void SetFont(const std::string& family, int pointSize);
  void SetMenu(TMainMenu* menu);

  HWND Handle() { return this; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  // When the form becomes the active window, through the application's handler (not while
  // another command runs).
  TNotifyEvent OnActivate;
  // When the user or Close() closes the form; Action is caHide unless the handler sets another.
  TCloseEvent OnClose;

  // The message dispatcher. The base handles nothing; a drop of local files arrives here as
  // WM_DROPFILES with a drop handle in WParam (see shellapi.h).
  virtual void Dispatch(TMessage& Message);

  void Show();
  void Close();
  // Raises the form above the others and makes it the active window.
  void BringToFront();
  // Shown on the screen.
  bool Visible() const;
  // Where the window stands on the screen, its frame left out.
  TRect BoundsRect() const;
  // The window that has the keyboard.
  bool Active() const;

  // For the wing: the window and what it says when the close is over (what OnClose asked for).
  Peer& GetPeer() const { return *peer_; }
  void Closed(TCloseAction action);

 private:
  friend class TApplication;
  // Before the window goes: the forms it owns (OnDestroy first), then its other components.
  void DestroyContents();
  std::unique_ptr<Peer> peer_;
  TForm* owner_;
  AnsiString caption_;
  WideString captionW_;
  TPosition position_ = poDesigned;
  int offsetX_ = 0;
  int offsetY_ = 0;
  bool shownOnce_ = false;
};

// The window system's connection, for the life of the program: made first in main (before
// Application->Initialize), so that the toolkit can take its own options from the command line
// (as Qt takes -platform), and gone last.
class TWindowSystem {
 public:
  TWindowSystem(int& argc, char** argv);
  ~TWindowSystem();
  TWindowSystem(const TWindowSystem&) = delete;
  TWindowSystem& operator=(const TWindowSystem&) = delete;

  // The window system's own texts (the buttons Yes, No and Cancel, the file dialogs) in the
  // desktop's language, where the system has them.
  void TranslateOwnTexts();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class TApplication : public TComponent {
 public:
  TApplication();

  // Throws std::logic_error when no TWindowSystem exists.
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
  int MessageBoxW(const WideString& text, const WideString& caption, int flags);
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
  // Destroys one form, OnDestroy first, and the forms it owns before it.
  static void FreeForm(TForm* form);

 private:
  void AddForm(TForm* form);
  std::vector<TForm*> forms_;
  bool busy_ = false;
};

// The one application object.
extern TApplication* Application;

}  // namespace vcl
