// Helpers of the tests that look inside disks from the window: FAT12 disks built in code, the
// files window and the find bar of the form, waiting for what a background search delivers,
// and whole folders read back.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/files_window.h"
#include "app/find_bar.h"
#include "platform/vcl/testing/user_input.h"
#include "tests/support/fat12_builder.h"
#include "tests/window/command_test.h"

namespace window_test {

// A FAT12 floppy built in code and what it holds: each file's path from the root (UTF-8) and
// bytes.
struct BuiltDisk {
  Bytes image;
  std::map<std::string, Bytes> files;
};

// "HRY": README.TXT in the root, and "Hry řeší" with "Návod ke hrám.txt" (three clusters) and
// PRINCE.EXE.
inline BuiltDisk GamesDisk() {
  testing_support::Fat12Image disk("HRY");
  BuiltDisk built;
  built.files["/README.TXT"] = testing_support::Pattern(700, 1);
  built.files["/Hry řeší/Návod ke hrám.txt"] = testing_support::Pattern(3'000, 2);
  built.files["/Hry řeší/PRINCE.EXE"] = testing_support::Pattern(17, 3);
  auto root = disk.Root();
  disk.AddFile(root, "README  TXT", u"", built.files["/README.TXT"]);
  auto games = disk.AddFolder(root, "HRYES~1", u"Hry řeší");
  disk.AddFile(games, "NVODKE~1TXT", u"Návod ke hrám.txt",
               built.files["/Hry řeší/Návod ke hrám.txt"]);
  disk.AddFile(games, "PRINCE  EXE", u"", built.files["/Hry řeší/PRINCE.EXE"]);
  built.image = disk.Data();
  return built;
}

// "POSKOZENA": GOOD.TXT, and BAD.DAT whose size needs five clusters though its chain has one.
inline BuiltDisk DamagedDisk() {
  testing_support::Fat12Image disk("POSKOZENA");
  BuiltDisk built;
  built.files["/GOOD.TXT"] = testing_support::Pattern(100, 4);
  auto root = disk.Root();
  disk.AddFile(root, "GOOD    TXT", u"", built.files["/GOOD.TXT"]);
  disk.AddFile(root, "BAD     DAT", u"", testing_support::Pattern(5'000, 5), disk.NewClusters(1));
  built.image = disk.Data();
  return built;
}

// A FAT12 boot sector whose sectors hold no bytes: the list calls it FAT12, but nothing can be
// read.
inline Bytes BrokenBootSector() {
  testing_support::Fat12Image disk("ROZBITA");
  disk.Data()[11] = 0;  // +11 bytes per sector
  disk.Data()[12] = 0;
  return disk.Data();
}

// Every regular file under `folder`, by its path below it ("/Hry řeší/PRINCE.EXE").
inline std::map<std::string, Bytes> FilesUnder(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::u8string relative = entry.path().lexically_relative(folder).generic_u8string();
    files["/" + std::string(relative.begin(), relative.end())] =
        testing_support::ReadBytes(entry.path());
  }
  return files;
}

inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 20'000) {
  return vcl::testing::WaitUntil(done, milliseconds);
}

class LookInsideTest : public CommandTest {
 protected:
  // The files windows the form has open.
  std::vector<FilesWindow*> FilesWindows() const {
    std::vector<FilesWindow*> windows;
    for (vcl::TForm* owned : form->OwnedForms()) {
      if (auto* window = dynamic_cast<FilesWindow*>(owned); window && window->Visible()) {
        windows.push_back(window);
      }
    }
    return windows;
  }

  // The list's popup menu as the mouse asks for it on `line`, or the Menu key on the selected
  // line: the menu as it came up (its answer queued before: modal.LeavePopup(), say), or nothing
  // when none came up.
  std::optional<vcl::ScriptedRequest> ContextMenu(int line, bool keyboard = false) {
    const std::size_t before = modal.Requests().size();
    if (keyboard) {
      vcl::testing::PressMenuKey(*form->ListBox1);
    } else {
      vcl::testing::RightClickLine(*form->ListBox1, line);
    }
    if (modal.Requests().size() == before || modal.Last().kind != Kind::Popup) return {};
    return modal.Last();
  }

  // The window of the disk at `position`, opened through the popup menu.
  FilesWindow* OpenFiles(int position) {
    modal.ChoosePopupItem(0);
    if (!ContextMenu(position)) return nullptr;
    const auto windows = FilesWindows();
    const auto found = std::ranges::find_if(
        windows, [position](FilesWindow* window) { return window->Position() == position; });
    return found == windows.end() ? nullptr : *found;
  }

 public:
  // The tree's nodes by their path from the root ("/Hry řeší/PRINCE.EXE"), as the tree shows
  // them.
  static std::map<std::string, vcl::TTreeNode*> ItemsByPath(vcl::TTreeView* tree) {
    std::map<std::string, vcl::TTreeNode*> items;
    std::function<void(vcl::TTreeNode*, const std::string&)> walk = [&](vcl::TTreeNode* node,
                                                                        const std::string& parent) {
      const std::string path = parent + "/" + vcl::WideToUtf8(node->Text(0));
      items[path] = node;
      for (vcl::TTreeNode* child : tree->Children(node)) walk(child, path);
    };
    for (vcl::TTreeNode* top : tree->Children(nullptr)) walk(top, "");
    return items;
  }

  // Selects exactly the nodes at `paths`.
  static void SelectPaths(vcl::TTreeView* tree, const std::vector<std::string>& paths) {
    tree->ClearSelection();
    const auto items = ItemsByPath(tree);
    for (const std::string& path : paths) items.at(path)->SetSelected(true);
  }

  // A text of a node's column, UTF-8.
  static std::string TextOf(const vcl::TTreeNode* node, int column) {
    return vcl::WideToUtf8(node->Text(column));
  }
};

}  // namespace window_test
