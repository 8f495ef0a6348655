// The fixture of the window's tests: a freshly created TForm1, a scripted modal seam, a
// temporary folder, and short ways to open a container and read the list back.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/vcl/testing/scripted_modal.h"
#include "tests/support/test_files.h"

// Shows QString values as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

class WindowTest : public ::testing::Test {
 protected:
  // Creates the window as start-up does (constructor, then FormCreate).
  void SetUp() override;
  // Destroys it (FormDestroy first).
  void TearDown() override;

  // Shows the window and waits until it is active, so that shortcuts reach it.
  void ShowAndActivate();
  // Sends a key press with modifiers to the active window.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  // Writes `bytes` as a container in the temporary folder, then opens it through Open (the
  // scripted file dialog answers with its path). Returns the path.
  std::filesystem::path OpenContainer(const testing_support::Bytes& bytes,
                                      const std::string& name = "disks.vrx");

  // The lines of ListBox1, as Windows-1250 text.
  std::vector<std::string> Lines() const;
  // The status line, as Windows-1250 text.
  std::string Status() const;

  // A QString from a UTF-8 literal (the way tests spell the Czech texts).
  static QString U(const char* utf8) { return QString::fromUtf8(utf8); }
  // A QString path for the scripted file dialog.
  static QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
  }

  vcl::ScriptedModal modal;
  testing_support::TempDir dir;
  TForm1* form = nullptr;
};
