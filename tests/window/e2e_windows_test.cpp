// End to end on Windows: the real vrek-tools.exe started from this test as a user starts it
// (CreateProcessW, a container on its command line) and driven from here as a user drives it:
// its list read back against vrx.exe's, its menus' commands clicked, its prompts, questions and
// file dialogs answered; the container it leaves against the one vrx.exe makes by the same
// commands (and, in the release check, the Linux vrx: VREK_E2E_KEEP names a folder for the
// containers, before and after).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "container/layout.h"
#include "platform/text/cp1250.h"
#include "platform/text/utf8.h"
#include "tests/support/disk_builders.h"
#include "tests/support/process.h"
#include "tests/support/same_bytes.h"
#include "tests/support/test_files.h"

#include "platform/vcl/win32/testing/dialog_driver.h"

namespace e2e_windows {
namespace {

namespace fs = std::filesystem;
using namespace win32_testing;
using testing_support::Bytes;

std::wstring W(const std::string& utf8) {
  const std::u16string wide = text::Utf8ToUtf16Lossy(utf8);
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8(const std::wstring& wide) {
  return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

testing_support::Outcome Vrx(const std::vector<std::string>& words) {
  std::vector<std::string> argv = {VRX_BINARY};
  argv.insert(argv.end(), words.begin(), words.end());
  return testing_support::RunProgram(argv);
}

// vrek-tools.exe as the user has it: its window, its list, its menus' commands.
class Tools {
 public:
  explicit Tools(const std::vector<std::string>& words)
      : program_(Argv(words), testing_support::ThisEnvironment()) {
    form_ = WaitForWindow(Pid(), L"VrekForm", L"Vrek Tools (v0.x development!)");
    if (form_) list_ = ChildOfClass(form_, L"ListBox");
  }

  DWORD Pid() const { return static_cast<DWORD>(program_.Pid()); }
  bool Shown() const { return form_ && list_; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const std::wstring& line : ListLines(list_)) lines.push_back(Utf8(line));
    return lines;
  }

  // Waits until the list holds `count` lines and has stopped changing (the program answers
  // while a command lets its messages through, the list half filled).
  bool WaitForLines(std::size_t count) const {
    std::vector<std::wstring> last;
    for (int tries = 0; tries < 1000; ++tries) {
      std::vector<std::wstring> now = ListLines(list_);
      if (now.size() == count && now == last) return true;
      last = std::move(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void Select(int line) const { SendMessageW(list_, LB_SETCURSEL, line, 0); }

  // The item `item` of the bar's menu `menu` (from 0, separators not counted) chosen with the
  // keyboard as a user does: F10 to the menu bar, Right to the menu, Down into it and to the
  // item, Enter. (Another program's menus cannot be read from here: Wine keeps them in the
  // program's own memory.)
  void Choose(int menu, int item) const {
    Key(WM_SYSKEYDOWN, VK_F10);
    Key(WM_SYSKEYUP, VK_F10);
    for (int i = 0; i < menu; ++i) Key(WM_KEYDOWN, VK_RIGHT);
    for (int i = 0; i <= item; ++i) Key(WM_KEYDOWN, VK_DOWN);
    Key(WM_KEYDOWN, VK_RETURN);
  }

  // Answers the position prompt titled `title` with `position`; what it proposed, fully
  // selected, or nothing when no prompt came.
  std::optional<std::wstring> AnswerPrompt(const std::wstring& title,
                                           const std::wstring& position) {
    const HWND prompt = WaitForDialog(Pid(), title);
    if (!prompt) return std::nullopt;
    const HWND field = Item(prompt, 1001);
    const std::wstring proposed = Text(field);
    const auto [from, to] = Selection(field);
    SetText(field, position);
    Click(prompt, IDOK);
    WaitGone(prompt);
    if (from != 0 || to != static_cast<int>(proposed.size())) return L"(not selected)";
    return proposed;
  }

  // Answers a message box titled `caption` with `button`; its text, or nothing.
  std::optional<std::wstring> AnswerBox(const std::wstring& caption, int button) {
    const HWND box = WaitForDialog(Pid(), caption);
    if (!box) return std::nullopt;
    const std::wstring text = Text(GetDlgItem(box, 0xFFFF));
    Click(box, button);
    WaitGone(box);
    return text;
  }

  // Chooses `path` in the open or save dialog titled `title`.
  bool AnswerFileDialog(const std::wstring& title, const fs::path& path) {
    const HWND dialog = WaitForDialog(Pid(), title);
    if (!dialog) return false;
    const HWND box = Item(dialog, 0x47C);  // the name field, an edit inside a combo box
    const HWND field = box ? ChildOfClass(box, L"Edit") : nullptr;
    if (!field) return false;
    SetText(field, path.wstring());
    Click(dialog, IDOK);
    return WaitGone(dialog);
  }

  // Closes the window as its close button does; the program's exit status.
  int Close() {
    PostMessageW(form_, WM_CLOSE, 0, 0);
    return program_.Wait().status;
  }

 private:
  void Key(UINT message, WPARAM key) const {
    const LPARAM data = 1 | (message == WM_SYSKEYUP || message == WM_KEYUP ? 3 << 30 : 0);
    PostMessageW(form_, message, key, data);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  static std::vector<std::string> Argv(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {VREK_TOOLS_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
  }

  testing_support::Program program_;
  HWND form_ = nullptr;
  HWND list_ = nullptr;
};

class EndToEnd : public ::testing::Test {
 protected:
  // A container of four disks (SDOS, FAT12, unknown, a labelled blank), built from the format.
  Bytes Start() const {
    Bytes container;
    for (const Bytes& slot : {
             testing_support::MakeSlot(testing_support::MakeStampedHeader("DEMO"),
                                       testing_support::MakeSdosImage("DEMO", 80, 9, true)),
             testing_support::MakeSlot({}, testing_support::MakeFat12Image("HRY")),
             testing_support::MakeSlot({}, Bytes(vrx::kDataSize, 0x41)),
             testing_support::MakeSlot(testing_support::MakeSlotHeader(text::Cp1250("Sbírka"), '1'),
                                       testing_support::MakeSdosImage("SBIRKA", 40, 9, false)),
         }) {
      container.insert(container.end(), slot.begin(), slot.end());
    }
    return container;
  }

  // The list vrx.exe gives of `path`.
  static std::vector<std::string> VrxList(const fs::path& path) {
    const testing_support::Outcome listed = Vrx({"list", Utf8(path)});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return LinesOf(listed.out);
  }

  testing_support::TempDir dir;
};

TEST_F(EndToEnd, TheProgramListsCreatesDeletesImportsAndExportsAsVrxDoes) {
  const fs::path container = dir / "disky č.vrx";
  const fs::path other = dir / "other.vrx";
  const fs::path image = dir / "Hra č. 1.d80";
  const fs::path exported = dir / "export.d80";
  testing_support::WriteBytes(container, Start());
  testing_support::WriteBytes(other, testing_support::MakeBlankSlot());
  testing_support::WriteBytes(image, testing_support::MakeSdosImage("HRA", 80, 9, true));
  const fs::path reference = dir / "reference.vrx";
  fs::copy_file(container, reference);
  if (const char* keep = std::getenv("VREK_E2E_KEEP")) {
    fs::copy_file(container, fs::path(keep) / "before.vrx", fs::copy_options::overwrite_existing);
    fs::copy_file(image, fs::path(keep) / "image.d80", fs::copy_options::overwrite_existing);
  }

  Tools tools({Utf8(container)});
  ASSERT_TRUE(tools.Shown()) << "no window of vrek-tools.exe came";
  // Opened from its command line: the list vrx.exe gives.
  ASSERT_TRUE(tools.WaitForLines(4));
  EXPECT_EQ(tools.Lines(), VrxList(container));

  // Create at 1: the prompt proposes the position past the list, with nothing selected.
  tools.Choose(1, 0);  // Image > Create empty disk
  EXPECT_EQ(tools.AnswerPrompt(L"New virtual disk", L"1"), std::optional<std::wstring>(L"4"));
  ASSERT_TRUE(tools.WaitForLines(5));

  // Delete the disk at 0, a recognised one: the question, answered Yes.
  tools.Select(0);
  tools.Choose(1, 1);  // Image > Delete disk
  EXPECT_EQ(tools.AnswerPrompt(L"Delete virtual disk", L"0"), std::optional<std::wstring>(L"0"));
  const std::optional<std::wstring> question = tools.AnswerBox(W("Ztráta dat!"), IDYES);
  ASSERT_TRUE(question.has_value());
  EXPECT_NE(question->find(L"virtu"), std::wstring::npos) << Utf8(*question);
  ASSERT_TRUE(tools.WaitForLines(4));

  // Import the image at 2, through the open dialog.
  tools.Choose(1, 3);  // Image > Import D40/80 image
  ASSERT_TRUE(tools.AnswerPrompt(L"Import D80 to position x", L"2"));
  ASSERT_TRUE(tools.AnswerFileDialog(L"Open", image));
  ASSERT_TRUE(tools.WaitForLines(5));
  EXPECT_EQ(tools.Lines(), VrxList(container));

  // Export the disk at 2 through the save dialog: the image's bytes.
  tools.Select(2);
  tools.Choose(1, 4);  // Image > Export D40/80 image
  ASSERT_TRUE(tools.AnswerPrompt(L"Export D80 from position x", L"2"));
  ASSERT_TRUE(tools.AnswerFileDialog(L"Save As", exported));
  for (int tries = 0; tries < 500 && !fs::exists(exported); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // About, and the box it shows.
  tools.Choose(2, 0);  // Help > About
  EXPECT_EQ(tools.AnswerBox(L"About", IDOK),
            std::optional<std::wstring>(L"Yes. It works! (BUT BE CAREFUL :)"));

  // Another container through File > Open.
  tools.Choose(0, 0);  // File > Open
  ASSERT_TRUE(tools.AnswerFileDialog(L"Open", other));
  ASSERT_TRUE(tools.WaitForLines(1));
  EXPECT_EQ(tools.Lines(), VrxList(other));
  EXPECT_EQ(tools.Close(), 0);

  // The same commands by vrx.exe give the same container, to the byte.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"create", Utf8(reference), "1"},
        {"delete", Utf8(reference), "0", "--yes"},
        {"import", Utf8(reference), "2", Utf8(image)}}) {
    const testing_support::Outcome done = Vrx(words);
    ASSERT_EQ(done.status, 0) << done.err;
  }
  const Bytes made = testing_support::ReadBytes(container);
  EXPECT_TRUE(testing_support::SameBytes(made, testing_support::ReadBytes(reference)));
  EXPECT_TRUE(testing_support::SameBytes(testing_support::ReadBytes(exported),
                                         testing_support::MakeSdosImage("HRA", 80, 9, true)));
  if (const char* keep = std::getenv("VREK_E2E_KEEP")) {
    fs::copy_file(container, fs::path(keep) / "after.vrx", fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace e2e_windows
