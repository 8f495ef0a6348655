// For window tests: the user's keys and clicks as the window system delivers them, and what the
// window system shows of a form, read back from it.
#pragma once

#include <functional>
#include <vector>

#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"

namespace vcl::testing {

// Shows the form and waits until it is the active window, so that shortcuts reach it (and makes
// it active, where no window manager does it). False when it never became active.
bool ShowActive(TForm& form);
// Shows the form and waits until it is on the screen.
bool ShowExposed(TForm& form);

// A key pressed and released: to the active window (its shortcuts take it wherever the focus
// is), or to `control`. Nothing happens (and the test fails) when no window is active.
void PressKey(TShortCut key);
void PressKey(TControl& control, TShortCut key);
// Characters as a keyboard layout types them, letters beyond ASCII included.
void TypeText(TControl& control, const WideString& text);

// The mouse on a line of a list (-1: below the last line, where there is none).
void ClickLine(TListBox& list, int line);
void DoubleClickLine(TListBox& list, int line);
void RightClickLine(TListBox& list, int line);
// Pressed on `line`, dragged down below the last line, released there.
void DragBelowLastLine(TListBox& list, int line);
// The mouse on a node's row of a tree (a folder above it open), and on a column's header.
void ClickNode(TTreeView& tree, TTreeNode& node);
void DoubleClickNode(TTreeView& tree, TTreeNode& node);
void ClickHeader(TTreeView& tree, int column);
// A click on `item` in its open menu, as the window system delivers it (a disabled item's too,
// which the window system ignores).
void ChooseFromMenu(TMenuItem& item);
// The Menu key while `control` has the focus.
void PressMenuKey(TControl& control);
// Where the middle of `line` is on the screen.
TPoint LineCentreOnScreen(TListBox& list, int line);

// The part of the screen that windows may take (the taskbar and the like left out).
TRect WorkArea();

// Runs the message loop until `done` or `milliseconds` have passed; whether `done` came.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 20'000);
// Runs the message loop for `milliseconds`.
void Wait(int milliseconds);

// A menu of the bar as the window system shows it.
struct ShownItem {
  AnsiString caption;  // Windows-1250, as the program wrote it; "-" for a separator
  TShortCut shortcut = scNone;
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
  std::vector<ShownItem> items;
};
std::vector<ShownItem> MenuBarShown(TForm& form);

// Every key the form's window takes for a command, and whether a menu item shows it.
struct ShownShortCut {
  TShortCut key = scNone;
  bool menuItem = false;
};
std::vector<ShownShortCut> ShortCutsShown(TForm& form);

}  // namespace vcl::testing
