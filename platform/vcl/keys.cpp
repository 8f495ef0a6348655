// Shortcuts as values and as the text menus write them.
#include "platform/vcl/keys.h"

#include <array>
#include <string_view>
#include <utility>

namespace vcl {
namespace {

// Packs a key and its modifiers into one value and converts that value to and from menu text.
// TextToShortCut strips the modifier prefixes and leaves the rest to KeyNamed; ShortCutToText goes
// the other way through the same two tables, so an entry added to either serves both directions.
// Names in the tables match exactly, case included.
constexpr std::array<std::pair<std::string_view, WORD>, 15> kNamedKeys = {{
    {"BkSp", VK_BACK},
    {"Tab", VK_TAB},
    {"Enter", VK_RETURN},
    {"Esc", VK_ESCAPE},
    {"Space", VK_SPACE},
    {"PgUp", VK_PRIOR},
    {"PgDn", VK_NEXT},
    {"End", VK_END},
    {"Home", VK_HOME},
    {"Left", VK_LEFT},
    {"Up", VK_UP},
    {"Right", VK_RIGHT},
    {"Down", VK_DOWN},
    {"Ins", VK_INSERT},
    {"Del", VK_DELETE},
}};

constexpr std::array<std::pair<std::string_view, TShortCut>, 3> kModifiers = {{
    {"Shift+", scShift},
    {"Ctrl+", scCtrl},
    {"Alt+", scAlt},
}};

// The key of a name, or 0.
WORD KeyNamed(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    // A small letter must become its capital: 'p' itself is 0x70, the code of VK_F1.
    if (c >= 'a' && c <= 'z') return static_cast<WORD>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<WORD>(c);
    return 0;
  }
  for (const auto& [keyName, key] : kNamedKeys) {
    if (name == keyName) return key;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    int number = 0;
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9') return 0;
      number = number * 10 + (c - '0');
      // Stopping inside the loop also keeps a long run of digits from overflowing number.
      if (number > 24) return 0;
    }
    // "F12" gives 0x70 + 12 - 1 = 0x7B; the test for a leading zero refuses "F01".
    if (number >= 1 && name[1] != '0') return static_cast<WORD>(VK_F1 + number - 1);
  }
  return 0;
}

}  // namespace

TShortCut ShortCut(WORD key, const TShiftState& shift) {
  TShortCut shortcut = key & 0xFF;
  if (shift.contains(ssShift)) shortcut |= scShift;
  if (shift.contains(ssCtrl)) shortcut |= scCtrl;
  if (shift.contains(ssAlt)) shortcut |= scAlt;
  return shortcut;
}

void ShortCutToKey(TShortCut shortcut, WORD& key, TShiftState& shift) {
  key = shortcut & 0xFF;
  shift.clear();
  if (shortcut & scShift) shift.insert(ssShift);
  if (shortcut & scCtrl) shift.insert(ssCtrl);
  if (shortcut & scAlt) shift.insert(ssAlt);
}

TShortCut TextToShortCut(const char* text) {
  std::string_view rest = text ? text : "";
  TShortCut modifiers = 0;
  for (bool found = true; found;) {
    found = false;
    for (const auto& [prefix, bit] : kModifiers) {
      // Each modifier is taken once, in any order: "Ctrl+Shift+A" gives 0x6041, while
      // "Ctrl+Ctrl+A" leaves "Ctrl+A" in rest, which names no key.
      if (rest.starts_with(prefix) && !(modifiers & bit)) {
        modifiers |= bit;
        rest.remove_prefix(prefix.size());
        found = true;
      }
    }
  }
  const WORD key = KeyNamed(rest);
  return key == 0 ? scNone : static_cast<TShortCut>(modifiers | key);
}

AnsiString ShortCutToText(TShortCut shortcut) {
  const WORD key = shortcut & 0xFF;
  AnsiString name;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    name = AnsiString(1, static_cast<char>(key));
  } else if (key >= VK_F1 && key <= VK_F24) {
    name = "F" + std::to_string(key - VK_F1 + 1);
  } else {
    for (const auto& [keyName, named] : kNamedKeys) {
      if (named == key) name = AnsiString(keyName);
    }
  }
  // A key without a name, such as VK_APPS, gives empty text even with modifiers.
  if (name.empty()) return AnsiString();
  AnsiString text;
  // Prefixes come out in table order, so "Ctrl+Shift+A" reads back as "Shift+Ctrl+A".
  for (const auto& [prefix, bit] : kModifiers) {
    if (shortcut & bit) text += AnsiString(prefix);
  }
  return text + name;
}

}  // namespace vcl
