// Keys as the window framework names them: virtual-key codes, the shift state, and shortcuts.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "platform/vcl/classes.h"

namespace vcl {

// A key as OnKeyDown gets it: the virtual-key code, which a handler sets to 0 to take the key.
// The letters' and digits' codes are their capitals' and digits' ASCII codes.
using WORD = std::uint16_t;
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21;
inline constexpr WORD VK_NEXT = 0x22;
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_APPS = 0x5D;  // the Menu key
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F3 = 0x72;
inline constexpr WORD VK_F24 = 0x87;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl };
using TShiftState = std::set<TShiftStateItem>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// A key with its modifiers in one value: the virtual-key code in the low byte, and the bits
// below for Shift, Ctrl and Alt. 0 is no shortcut.
using TShortCut = WORD;
inline constexpr TShortCut scNone = 0;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(WORD key, const TShiftState& shift);
// The key and modifiers of `shortcut`.
void ShortCutToKey(TShortCut shortcut, WORD& key, TShiftState& shift);
// "Ctrl+O", "Shift+Del", "F1", "Esc": modifiers Shift+, Ctrl+ and Alt+ before a letter, a digit,
// F1 to F24 or a named key (Del, Ins, Esc, Enter, Space, Tab, BkSp, Home, End, PgUp, PgDn,
// Left, Up, Right, Down). scNone for any other text.
TShortCut TextToShortCut(const char* text);
// The same names back: "Shift+Del".
AnsiString ShortCutToText(TShortCut shortcut);

}  // namespace vcl
