// The fixture of the window's tests: a freshly created TForm1, a scripted modal seam, a
// temporary folder, and short ways to open a container and read the list back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/testing/scripted_modal.h"
#include "tests/support/test_files.h"

// The program file of this test, as the system names it (an independent view of ParamStr(0)).
std::filesystem::path ProgramFile();

// The status line of a window ready for work.
inline constexpr const char* kReady = "Ready to work my lord  :)";

class WindowTest : public ::testing::Test {
 protected:
  // Creates the window as start-up does (constructor, then FormCreate).
  void SetUp() override;
  // Destroys it (FormDestroy first).
  void TearDown() override;

  // Shows the window and waits until it is active, so that shortcuts reach it.
  void ShowAndActivate();
  // Sends a key press (with its modifiers) to the active window.
  static void Press(vcl::TShortCut key);

  // Writes `bytes` as a container in the temporary folder, then opens it through Open (the
  // scripted file dialog answers with its path) and waits for the whole listing. Returns the
  // path.
  std::filesystem::path OpenContainer(const testing_support::Bytes& bytes,
                                      const std::string& name = "disks.vrx");

  // The lines of ListBox1, as Windows-1250 text.
  std::vector<std::string> Lines() const;
  // The status line, as Windows-1250 text.
  std::string Status() const;

  // A text of the scripted dialogs from a UTF-8 literal (the way tests spell the Czech texts).
  static std::string U(const char* utf8) { return utf8; }
  // A path as the scripted file dialog gives it, and as the dialogs' texts show it (UTF-8).
  static std::string Q(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
  }
  // A folder as the window keeps it (OpenDir, a dialog's InitialDir): its path, then the
  // system's separator.
  static std::string FolderText(const std::filesystem::path& folder) {
    return Q(folder) + static_cast<char>(std::filesystem::path::preferred_separator);
  }
  // Whether `text` holds `part`.
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  vcl::ScriptedModal modal;
  testing_support::TempDir dir;
  TForm1* form = nullptr;
};
