// The command ids of menu items and actions, what each runs, and the accelerator table a form
// makes of their shortcuts.
#include <map>

#include "platform/vcl/win32/peers.h"

namespace vcl::win32 {
namespace {

struct Command {
  TForm* form = nullptr;
  std::function<void()> run;
  TShortCut shortcut = scNone;
  bool active = true;
  bool inMenu = false;
};

// Above the ids of controls; an id freed is used again, so that a long run never runs out.
constexpr WORD kFirstCommand = 0x8000;

std::map<WORD, Command>& Commands() {
  static std::map<WORD, Command> commands;
  return commands;
}

void Changed(TForm* form) {
  if (form) form->GetPeer().acceleratorsChanged = true;
}

BYTE VirtualFlags(TShortCut shortcut) {
  BYTE flags = FVIRTKEY;
  if (shortcut & scShift) flags |= FSHIFT;
  if (shortcut & scCtrl) flags |= FCONTROL;
  if (shortcut & scAlt) flags |= FALT;
  return flags;
}

}  // namespace

WORD AddCommand(TForm* form, std::function<void()> run) {
  std::map<WORD, Command>& commands = Commands();
  WORD id = kFirstCommand;
  for (const auto& [taken, command] : commands) {
    if (taken != id) break;
    ++id;
  }
  commands[id] = Command{form, std::move(run)};
  return id;
}

void RemoveCommand(WORD command) {
  const auto found = Commands().find(command);
  if (found == Commands().end()) return;
  if (found->second.shortcut != scNone) Changed(found->second.form);
  Commands().erase(found);
}

void SetCommandKey(WORD command, TShortCut shortcut, bool active, bool inMenu) {
  const auto found = Commands().find(command);
  if (found == Commands().end()) return;
  Command& c = found->second;
  if (c.shortcut == shortcut && c.active == active && c.inMenu == inMenu) return;
  c.shortcut = shortcut;
  c.active = active;
  c.inMenu = inMenu;
  Changed(c.form);
}

bool RunCommand(HWND form, WORD command) {
  const auto found = Commands().find(command);
  if (found == Commands().end() || !found->second.form ||
      found->second.form->GetPeer().window.Handle() != form) {
    return false;
  }
  const std::function<void()> run = found->second.run;  // the command may remove itself
  run();
  return true;
}

// Only the shortcuts that work now: a gated item's or disabled action's key stays with the
// control that has the focus.
HACCEL AcceleratorsOf(TForm& form) {
  TForm::Peer& peer = form.GetPeer();
  if (!peer.acceleratorsChanged) return peer.accelerators;
  peer.acceleratorsChanged = false;
  if (peer.accelerators) DestroyAcceleratorTable(peer.accelerators);
  peer.accelerators = nullptr;
  std::vector<ACCEL> keys;
  for (const auto& [id, command] : Commands()) {
    if (command.form != &form || command.shortcut == scNone || !command.active) continue;
    keys.push_back(
        {VirtualFlags(command.shortcut), static_cast<WORD>(command.shortcut & 0xFF), id});
  }
  if (!keys.empty()) {
    peer.accelerators = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
  }
  return peer.accelerators;
}

std::vector<CommandKey> CommandKeysOf(const TForm& form) {
  std::vector<CommandKey> keys;
  for (const auto& [id, command] : Commands()) {
    if (command.form == &form && command.shortcut != scNone) {
      keys.push_back({command.shortcut, command.inMenu});
    }
  }
  return keys;
}

}  // namespace vcl::win32
