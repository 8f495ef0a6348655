// Inside the Win32 wing only: the windows behind the framework's forms, controls, menu items,
// nodes, actions and timers, and what the wing's parts share about them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Every header of the framework before the system's, whose macros take the framework's names
// (MB_OK, VK_RETURN, WM_DROPFILES).
#include "platform/vcl/actnlist.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/shellapi.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/wing.h"

#include "platform/vcl/win32/native.h"

#include <ole2.h>

namespace vcl {

// A form's window, and the parts of it that are the form's own.
namespace win32 {
struct ListBoxPeer;
}  // namespace win32

struct TForm::Peer {
  TForm* form = nullptr;
  win32::ListBoxPeer* dropMarked = nullptr;  // the list whose line a drag of files marks
  IDropTarget* dropTarget = nullptr;         // registered while the form takes drops
  win32::Window window;
  // Below the menu bar, above the form's bars: where its controls stand unless they join a
  // panel or a tool bar.
  win32::Window client;
  win32::ToolTipWindow tips;  // the controls' hints
  HMENU bar = nullptr;        // the menu bar, once a menu joins it
  bool menuShown = false;
  HFONT font = nullptr;  // the form's own, for every control without one
  WideString fontFamily;
  int fontSize = 8;
  UINT dpi = 96;                   // of the monitor the window is on
  std::optional<SIZE> clientSize;  // as designed, at 96 dpi
  std::vector<TControl*> bars;     // the status line and tool bars, oldest first
  std::function<void()> onClosed;  // after the user or Close() closed it
  ::HWND lastFocus = nullptr;      // the control that had the keyboard when it was left
  HACCEL accelerators = nullptr;
  bool acceleratorsChanged = true;
};

struct TControl::Peer {
  virtual ~Peer() = default;

  win32::Window window;
  TControl* control = nullptr;
  TForm* form = nullptr;
  bool bar = false;         // a status line or tool bar: stands in the form itself, along a side
  bool statusLine = false;  // the bar at the very bottom
  TAlign align = alNone;
  unsigned alignOrder = 0;  // when it was aligned
  bool anchoredAll = false;
  std::optional<RECT> anchorMargins;  // to the sides of its parent, once taken
  int minWidth = 0;                   // 96 dpi; 0 for no limit
  int maxWidth = 0;
  unsigned joinOrder = 0;  // when it joined its parent
  bool ownFont = false;    // else the form's font follows it
  WideString hint;

  // The size it would take (pixels of its window), given the width it has (or 0 in a row).
  std::function<SIZE(int width)> preferred;
  // Its parent's WM_COMMAND, WM_NOTIFY and WM_DRAWITEM about it.
  std::function<void(WORD code)> onCommand;
  std::function<LRESULT(NMHDR& header)> onNotify;
  std::function<void(DRAWITEMSTRUCT& item)> onDraw;
  // A message to the control itself, before the control's own handling; true when taken.
  std::function<bool(UINT message, WPARAM w, LPARAM l, LRESULT& result)> onMessage;
  // The window moved to a monitor of other dots per inch: its own fonts follow.
  std::function<void()> onDpiChanged;
};

struct TMenuItem::Peer {
  TForm* owner = nullptr;
  WORD command = 0;
  HMENU menu = nullptr;       // its items, once it has any (or it stands in the menu bar)
  HMENU container = nullptr;  // the menu it stands in
};

struct TAction::Peer {
  TForm* owner = nullptr;
  WORD command = 0;
};

struct TTimer::Peer {
  UINT_PTR id = 0;
};

namespace win32 {

HINSTANCE Instance();

// The form and the control a window stands for; nullptr for any other window.
TForm* FormOf(HWND window);
TControl::Peer* ControlOf(HWND window);

// Marks the line of the form's list under the screen point `screen` where a drop would go, or
// no line (nullptr): the selection stays as it is.
void MarkDropLine(TForm& form, const POINT* screen);

// Where controls of `form` are made unless they join a panel or a tool bar.
HWND ClientAreaOf(const TForm& form);

// A new control of `form`: a window of `className` with `style` (WS_CHILD and WS_VISIBLE
// added) in the form's client area, with the form's font, subclassed so that its peer sees
// its messages first. `peer` may be a kind of its own (a list box's lines).
void CreateControlWindow(TControl::Peer& peer, TForm* owner, const wchar_t* className, DWORD style,
                         DWORD exStyle, HWND parent);
template <typename PeerType = TControl::Peer>
std::unique_ptr<PeerType> MakePeer(TForm* owner, const wchar_t* className, DWORD style,
                                   DWORD exStyle = 0, HWND parent = nullptr) {
  auto peer = std::make_unique<PeerType>();
  CreateControlWindow(*peer, owner, className, style, exStyle, parent);
  return peer;
}

// The windows of the wing's own classes: a form, and an area that holds controls (a form's
// client area, a panel, a tool bar's row).
// A window class of the wing's: double clicks told, the system's arrow, the dialogs' face.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon = nullptr,
                         HICON smallIcon = nullptr);

enum class AreaKind { kClient, kPanel, kRow };
void RegisterAreaClass();
const wchar_t* AreaClassName();
HWND MakeArea(HWND parent, AreaKind kind);
// A window of the area class made as a control (a panel, a tool bar) becomes an area of `kind`.
void MarkArea(HWND window, AreaKind kind);
AreaKind KindOf(HWND area);
bool IsArea(HWND window);

// A parent's WM_COMMAND, WM_NOTIFY and WM_DRAWITEM about one of the controls, handed to it;
// false for any other message.
bool ReflectToControl(UINT message, WPARAM w, LPARAM l, LRESULT& result);

// The form's controls moved to another monitor's dots per inch.
void ScaleControls(TForm& form, UINT from, UINT to);

// Pixels for the window's dots per inch from the 96-dpi values the framework is written in,
// and back.
int Scaled(HWND window, int value);
int Unscaled(HWND window, int value);

// Lays out the aligned and anchored controls of an area, or the bars and client area of a
// form; at once, and again whenever they are resized.
void LayOutArea(HWND area);
void LayOutForm(TForm& form);
// The room the area's aligned controls need.
SIZE AreaPreferred(HWND area, int width);

// The command ids of menu items and actions: a click or accelerator of `command` in `form`
// runs `run`. Shortcuts gate themselves: `active` false keeps the key from the form.
WORD AddCommand(TForm* form, std::function<void()> run);
void RemoveCommand(WORD command);
void SetCommandKey(WORD command, TShortCut shortcut, bool active, bool inMenu);
bool RunCommand(HWND form, WORD command);
// The form's accelerator table, made anew after its commands changed.
HACCEL AcceleratorsOf(TForm& form);
// Every key a command of the form has (gated or not), and whether a menu item shows it.
struct CommandKey {
  TShortCut key;
  bool inMenu;
};
std::vector<CommandKey> CommandKeysOf(const TForm& form);

// The message-only window of the window's thread, which carries posted calls and timers; made
// with the window system's connection.
void CreateThreadWindow();
void DestroyThreadWindow();
HWND ThreadWindow();

// One message of the window's thread as the message loop handles it: the form's accelerators,
// the keyboard's moves between its controls, then the window it is for.
void HandleThreadMessage(MSG& message);
// Handles the thread's messages until none is waiting.
void HandlePendingMessages();

// Whether the window is a dialog box (of the system's dialog class).
bool IsDialog(HWND window);

// The window a dialog shown now opens over: a dialog of the program that is open, else the
// form that DialogParent names.
HWND DialogOwnerWindow();

// The modifiers held now, as the message being handled found them.
TShiftState ShiftNow();
// A key for OnKeyDown (VK_RETURN, VK_ESCAPE, a letter or a digit) given to `handler` through the
// application's handler; true when the handler took it (set it to 0), and then the character it
// makes is taken too.
bool HandleKeyDown(TControl& control, const TKeyEvent& handler, UINT message, WPARAM w,
                   bool& takeChar, LRESULT& result);
// WM_GETDLGCODE of a control that wants Enter and Escape for itself, not for the form's
// keyboard moves.
bool WantEnterAndEscape(HWND window, WPARAM w, LPARAM l, LRESULT& result);

// Drags `files` out of the program as a copy (OLE's DoDragDrop, the files as CF_HDROP); true
// once they were dropped, false when the drag was given up.
bool DragFilesOut(const std::vector<std::filesystem::path>& files);
// The drop handle of `files` (DROPFILES at `at` and the wide names), as CF_HDROP and WM_DROPFILES
// carry them; and a data object offering them so, its one reference the caller's. Tests make
// the shell's drops with them.
HGLOBAL DropFilesOf(const std::vector<std::filesystem::path>& files, POINT at = {});
IDataObject* NewFileData(std::vector<std::filesystem::path> files);

// The form's font, for a control that has none of its own; and for all of them.
void ApplyFormFont(TForm& form, TControl::Peer& peer);
void ApplyFormFontToAll(TForm& form);
// The form's controls, as their peers.
std::vector<TControl::Peer*> ControlsOf(const TForm& form);

// A font of `family` at `pointSize` for `window`'s dots per inch.
HFONT MakeFont(HWND window, const WideString& family, int pointSize, BYTE charset, BYTE pitch);

// The width and height of `text` in the window's font.
SIZE TextExtent(HWND window, const WideString& text);

}  // namespace win32
}  // namespace vcl
