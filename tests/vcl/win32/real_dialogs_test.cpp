// The system's own dialogs behind the modal seam, shown for real and answered by a user on
// another thread of the program: the message boxes' flags and texts, the position prompt, the
// open and save dialogs, the folder chooser, the progress dialog and the popup menu.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/text/cp1250.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/testing/user_input.h"
#include "tests/support/test_files.h"

#include "platform/vcl/win32/testing/dialog_driver.h"

namespace win32_dialogs_test {
namespace {

namespace fs = std::filesystem;
using namespace win32_testing;
using vcl::AnsiString;
using vcl::WideString;

// A user at the dialogs this thread opens: a thread of its own that waits for each, reads it
// and answers it, while this one is held in the dialog's loop. What it saw is read once it has
// ended (GoogleTest's checks stay on the test's thread).
class User {
 public:
  // The thread runs from here on, so whatever it captures by reference has to be declared before
  // the User, and the call that opens the dialog has to come after it.
  explicit User(std::function<void()> act) : thread_(std::move(act)) {}
  // Waits for the act to end, so the locals it captured, declared earlier and destroyed later,
  // outlive it. Destroying a std::thread that was not joined would end the program.
  ~User() { thread_.join(); }
  User(const User&) = delete;
  User& operator=(const User&) = delete;

 private:
  std::thread thread_;
};

const DWORD kThisProgram = GetCurrentProcessId();

std::wstring W(const char* utf8) {
  const WideString wide = vcl::Utf8ToWide(utf8);
  // Copied unit by unit: wchar_t has 16 bits on Windows, so UTF-16 passes unchanged, surrogate
  // pairs included.
  return std::wstring(wide.begin(), wide.end());
}

// ---- message boxes

struct BoxRow {
  // One box and its answer. The expected result is kept apart from the button clicked, because
  // closing the box clicks none and still gives a result. The buttons stand in the order in which
  // the test looks for them, not as they are on the screen.
  const char* name;
  int flags;
  int answer;  // the button clicked, or 0 to close the box
  int expected;
  std::vector<int> buttons;
};

class MessageBoxes : public ::testing::TestWithParam<BoxRow> {};

TEST_P(MessageBoxes, ShowTheTextUnderTheCaptionWithTheButtonsAndGiveTheAnswer) {
  const BoxRow& row = GetParam();
  const char* text = "Tato volba způsobí odstranění virtuální diskety 3. Opravdu?";
  const char* caption = "Ztráta dat!";
  std::wstring shown;
  std::vector<int> buttons;
  // Started before MessageBox is called, since that call holds the test's thread until the box is
  // answered.
  User user([&] {
    const HWND box = WaitForDialog(kThisProgram, W(caption));
    if (!box) return;
    shown = Text(GetDlgItem(box, 0xFFFF));
    // This order decides how the rows list their buttons: a Yes/No/Cancel box gives {IDCANCEL,
    // IDYES, IDNO}.
    for (const int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
      if (GetDlgItem(box, id)) buttons.push_back(id);
    }
    if (row.answer == 0) {
      // Posted and not sent, so this thread does not wait for the box to deal with its own
      // closing.
      PostMessageW(box, WM_CLOSE, 0, 0);
    } else {
      Click(box, row.answer);
    }
  });
  // The texts go in as Windows-1250 and are read back from the box as UTF-16, so comparing them
  // with W(text) also checks the conversion of the Czech letters.
  const int answer =
      vcl::Application->MessageBox(text::Cp1250(text), text::Cp1250(caption), row.flags);
  EXPECT_EQ(answer, row.expected);
  EXPECT_EQ(shown, W(text));
  EXPECT_EQ(buttons, row.buttons);
}

// Closing gives IDCANCEL where there is a Cancel button, and IDOK where OK is the only one.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageBoxes,
    ::testing::Values(
        BoxRow{"No", MB_ICONWARNING | MB_YESNOCANCEL, IDNO, IDNO, {IDCANCEL, IDYES, IDNO}},
        BoxRow{"Yes", MB_ICONWARNING | MB_YESNOCANCEL, IDYES, IDYES, {IDCANCEL, IDYES, IDNO}},
        BoxRow{"ClosedIsCancel",
               MB_ICONWARNING | MB_YESNOCANCEL,
               0,
               IDCANCEL,
               {IDCANCEL, IDYES, IDNO}},
        BoxRow{"ErrorOk", MB_ICONERROR | MB_OK, IDOK, IDOK, {IDOK}},
        BoxRow{"ClosedIsOk", MB_ICONERROR | MB_OK, 0, IDOK, {IDOK}}),
    [](const ::testing::TestParamInfo<BoxRow>& row) { return row.param.name; });

// ---- the position prompt

// A question of buttons of its own: its text, its buttons in their order, the first focused;
// a click gives its index, Esc none.
TEST(Question, ShowsItsButtonsAndGivesTheOneClicked) {
  const std::vector<WideString> buttons = {u"Replace", u"Skip", u"Replace all", u"Skip all"};
  // 3 is the index of the last button, -1 stands for leaving by Cancel. The results and the User
  // belong to one pass, so the first user has ended before the second box is opened.
  for (const int click : {3, -1}) {
    std::wstring text;
    std::vector<std::wstring> shown;
    bool firstFocused = false;
    User user([&] {
      const HWND box = WaitForDialog(kThisProgram, L"Extract");
      if (!box) return;
      text = Text(Item(box, 1000));
      // The buttons have consecutive ids from 2000 on: four of them are 2000 to 2003, and the
      // missing 2004 ends the loop. A gap in the ids would cut the list short.
      for (int id = 2000; Item(box, id); ++id) shown.push_back(Text(Item(box, id)));
      GUITHREADINFO focus{};
      // GetGUIThreadInfo fails unless the size is set. It is used because GetFocus knows only the
      // calling thread's focus, and the box belongs to the other thread.
      focus.cbSize = sizeof focus;
      GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &focus);
      firstFocused = focus.hwndFocus == Item(box, 2000);
      // Comes last, as the click ends the box and its controls can't be read afterwards. Index 3
      // clicks id 2003.
      Click(box, click < 0 ? IDCANCEL : 2000 + click);
    });
    const std::optional<int> chosen =
        vcl::Modal().Choose({.text = u"Návod ke hrám.txt is there already.",
                             .caption = u"Extract",
                             .buttons = buttons});
    if (click < 0) {
      EXPECT_FALSE(chosen.has_value());
    } else {
      // An empty optional never equals an int, so this also fails when no button was reported.
      EXPECT_EQ(chosen, click);
    }
    EXPECT_EQ(text, W("Návod ke hrám.txt is there already."));
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Replace", L"Skip", L"Replace all", L"Skip all"}));
    EXPECT_TRUE(firstFocused);
  }
}

TEST(PositionPrompt, ProposesTheValueFullySelectedAndTakesTheEditedOne) {
  struct Seen {
    std::wstring prompt, value;
    std::pair<int, int> selection;
    LRESULT limit = 0;
  } seen;
  User user([&] {
    const HWND prompt = WaitForDialog(kThisProgram, L"Move selected disk to position x");
    if (!prompt) return;
    const HWND field = Item(prompt, 1001);
    seen.prompt = Text(Item(prompt, 1000));
    seen.value = Text(field);
    // Read before the field is changed: {0, 2} is the whole of "12", so the first key typed
    // replaces the proposal.
    seen.selection = Selection(field);
    seen.limit = SendMessageW(field, EM_GETLIMITTEXT, 0, 0);
    SetText(field, L"4953");
    Click(prompt, IDOK);
  });
  // Both the proposal and the result: InputQuery shows it, and writes the edited text back when OK
  // is clicked.
  AnsiString value = "12";
  EXPECT_TRUE(vcl::InputQuery("Move selected disk to position x",
                              "Input virtual disk number (0 - 4953)", value));
  EXPECT_EQ(value, "4953");
  EXPECT_EQ(seen.prompt, L"Input virtual disk number (0 - 4953)");
  EXPECT_EQ(seen.value, L"12");
  EXPECT_EQ(seen.selection, (std::pair{0, 2}));
  EXPECT_EQ(seen.limit, 255);
}

TEST(PositionPrompt, CancelKeepsTheValueAndTypingStopsAt255Characters) {
  std::wstring typed;
  User user([&] {
    const HWND prompt = WaitForDialog(kThisProgram, L"Import D80 to position x");
    if (!prompt) return;
    const HWND field = Item(prompt, 1001);
    // Emptied first, so that the 255 characters expected are all typed ones.
    SetText(field, L"");
    // WM_CHAR takes the path of a key press, where an edit field applies its limit; setting the
    // text at once with WM_SETTEXT would not be held to it. Of the 300 characters the last 45 are
    // refused.
    for (int i = 0; i < 300; ++i) SendMessageW(field, WM_CHAR, L'7', 1);
    typed = Text(field);
    Click(prompt, IDCANCEL);
  });
  AnsiString value = "3";
  EXPECT_FALSE(
      vcl::InputQuery("Import D80 to position x", "Input virtual disk number (0 - 4953)", value));
  // The field was full of sevens when Cancel was clicked, and none of them may reach the value.
  EXPECT_EQ(value, "3");
  EXPECT_EQ(typed, std::wstring(255, L'7'));
}

// ---- file dialogs

class FileDialogs : public ::testing::Test {
 protected:
  // The name field of a common file dialog (an edit inside a combo box).
  static HWND NameField(HWND dialog) {
    const HWND box = Item(dialog, 0x47C);                           // cmb13
    // Two layouts are handled: the edit inside the combo box where there is one, otherwise an edit
    // standing directly in the dialog.
    return box ? ChildOfClass(box, L"Edit") : Item(dialog, 0x480);  // edt1
  }
  // The result of FromWide is dereferenced unchecked, so the file names in these tests have to be
  // ones it can convert.
  static std::string Cp1250Of(const fs::path& path) { return *vcl::FromWide(path.u16string()); }

  testing_support::TempDir dir;
};

TEST_F(FileDialogs, OpenOffersTheFiltersFolderAndNameAndGivesThePathChosen) {
  const fs::path chosen = dir / "disky č.vrx";
  testing_support::WriteBytes(chosen, {1, 2, 3});
  vcl::TOpenDialog dialog(nullptr);
  // Pairs of label and pattern: twelve parts make six filters, and the list in the dialog is
  // expected to show the labels.
  dialog.Filter = "*.*|*.*|*.d80|*.d80|*.d40|*.d40|*.img|*.img|*.raw|*.raw|*.vrx|*.vrx";
  dialog.Options = {vcl::ofReadOnly,      vcl::ofHideReadOnly, vcl::ofPathMustExist,
                    vcl::ofFileMustExist, vcl::ofEnableSizing, vcl::ofForceShowHidden};
  dialog.InitialDir = Cp1250Of(dir.Path());
  dialog.FileName = text::Cp1250("disky č.vrx");
  std::vector<std::wstring> filters;
  int selectedFilter = -1;
  std::wstring proposed;
  User user([&] {
    const HWND open = WaitForDialog(kThisProgram, L"Open");
    if (!open) return;
    const HWND types = Item(open, 0x470);  // cmb1
    filters = ComboItems(types);
    selectedFilter = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));
    // The proposal has to be read before the next line overwrites it. The full path typed there
    // makes the choice independent of the folder the dialog opened in.
    proposed = Text(NameField(open));
    SetText(NameField(open), chosen.wstring());
    Click(open, IDOK);
  });
  ASSERT_TRUE(dialog.Execute());
  // The full path comes back in Windows-1250, though only a bare name was put in FileName before.
  EXPECT_EQ(dialog.FileName, Cp1250Of(chosen));
  EXPECT_EQ(filters,
            (std::vector<std::wstring>{L"*.*", L"*.d80", L"*.d40", L"*.img", L"*.raw", L"*.vrx"}));
  EXPECT_EQ(selectedFilter, 0);
  EXPECT_EQ(proposed, W("disky č.vrx"));
}

TEST_F(FileDialogs, SaveAddsTheDefaultSuffixAndAsksBeforeReplacingAFile) {
  const fs::path old = dir / "old.d80";
  testing_support::WriteBytes(old, {1});
  vcl::TSaveDialog dialog(nullptr);
  dialog.DefaultExt = "d80";
  dialog.Options = {vcl::ofOverwritePrompt, vcl::ofEnableSizing};
  dialog.InitialDir = Cp1250Of(dir.Path());
  std::wstring question;
  // One user answers both dialogs, so the steps here have to keep the order of the two Execute
  // calls below.
  User user([&] {
    HWND save = WaitForDialog(kThisProgram, L"Save As");
    if (!save) return;
    // Typed without a suffix; DefaultExt, given without its dot, has to make it "export.d80".
    SetText(NameField(save), (dir.Path() / "export").wstring());
    Click(save, IDOK);
    // Both dialogs have the same title, so the first has to be gone before the second is looked
    // for, or the search could find the old one again.
    WaitGone(save);
    save = WaitForDialog(kThisProgram, L"Save As");
    if (!save) return;
    SetText(NameField(save), old.wstring());
    Click(save, IDOK);
    // The question comes over the dialog, under its title: the one that has no name field.
    for (int tries = 0; tries < 1000 && question.empty(); ++tries) {
      for (const HWND box : WindowsOf(kThisProgram, L"#32770")) {
        // The question has the same window class as the save dialog, so it is told apart by being
        // another window and having a Yes button.
        if (box != save && GetDlgItem(box, IDYES)) {
          question = Text(GetDlgItem(box, 0xFFFF));
          Click(box, IDYES);
          break;
        }
      }
      // The question takes a moment to appear. With 1000 tries 20 ms apart the user gives up after
      // 20 seconds or a little more, and the question stays empty.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // No file of the name "export.d80" was made, so this round has to end without a question; the
  // user is not prepared to answer one here.
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, Cp1250Of(dir.Path() / "export.d80"));
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, Cp1250Of(old));
  EXPECT_FALSE(question.empty());
}

TEST_F(FileDialogs, TheFolderChooserGivesTheFolderChosen) {
  const fs::path folder = dir / "Hry řeší";
  fs::create_directory(folder);
  vcl::FileDialogRequest request;
  request.folder = true;
  request.title = u"Extract to";
  request.initialDir = dir.Path().u16string();
  // Tells a chooser that never came up from one that came up and gave no folder.
  bool found = false;
  User user([&] {
    const HWND chooser = WaitForDialog(kThisProgram, L"Extract to");
    if (!chooser) return;
    found = true;
    SetText(Item(chooser, 0x480), folder.wstring());  // edt1
    Click(chooser, IDOK);
  });
  const std::optional<WideString> chosen = vcl::SystemModal().FileDialog(request);
  ASSERT_TRUE(found);
  ASSERT_TRUE(chosen.has_value());
  // Compared as paths, element by element, so the kind of slash between the folders makes no
  // difference.
  EXPECT_EQ(fs::path(*chosen), folder);
}

// ---- progress

TEST(Progress, ComesAfterHalfASecondWithItsLabelAndItsCancelEndsTheWork) {
  using Clock = std::chrono::steady_clock;
  // Taken before the session begins, so the time measured is never shorter than the dialog's own
  // delay and the lower limit of 500 ms can't fail by bad timing.
  const Clock::time_point start = Clock::now();
  Clock::duration seenAfter{};
  std::wstring label;
  int position = -1;
  HWND shown = nullptr;
  User user([&] {
    shown = WaitForDialog(kThisProgram, L"Rewriting the container");
    if (!shown) return;
    seenAfter = Clock::now() - start;
    label = Text(GetDlgItem(shown, 1000));
    position = static_cast<int>(SendMessageW(GetDlgItem(shown, 1001), PBM_GETPOS, 0, 0));
    Click(shown, IDCANCEL);
  });
  {
    const std::unique_ptr<vcl::ProgressSession> session =
        vcl::SystemModal().BeginProgress(u"Rewriting the container", u"disky.vrx");
    bool going = true;
    // The 30 seconds are a way out: if the cancel never arrives, the loop ends with going still
    // true and the check after it fails instead of the test hanging.
    for (std::uint64_t done = 0; going && Clock::now() - start < std::chrono::seconds(30); ++done) {
      // Capped at 999 of 1000, so the work never reports itself complete and only the cancel makes
      // Update return false. With at least 5 ms a step, no more than about 100 steps fit in the
      // first half second.
      going = session->Update(std::min<std::uint64_t>(done, 999), 1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(going);  // cancelled
  }
  EXPECT_GE(seenAfter, std::chrono::milliseconds(500));
  EXPECT_EQ(label, L"disky.vrx");
  EXPECT_GT(position, 0);
  EXPECT_FALSE(IsWindow(shown));  // gone with its session
}

// ---- popup menus

TEST(PopupMenu, ComesUpWithItsItemsAndGivesTheOneChosen) {
  vcl::TForm form;
  form.SetClientSize(300, 200);
  ASSERT_TRUE(vcl::testing::ShowActive(form));
  vcl::PopupRequest request;
  request.x = 50;
  request.y = 60;
  // The separator takes an index like the other items, so "Save & go" is number 2.
  request.items.resize(3);
  request.items[0].caption = u"Files on this disk…";
  request.items[1].separator = true;
  request.items[2].caption = u"Save & go";
  request.items[2].enabled = false;
  request.items[2].hint = u"not now";
  std::vector<std::wstring> items;
  User user([&] {
    // "#32768" is the system's window class for menus; such a window has no title to search for.
    const HWND menu = WaitForWindow(kThisProgram, L"#32768", L"");
    if (!menu) return;
    // The popup's window is not the menu itself: MN_GETHMENU asks it for the handle that the menu
    // functions need.
    const auto handle = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(handle); ++i) {
      wchar_t text[64] = {};
      // Reads by position because a separator has no text to go by; it leaves the zeroed buffer
      // empty, which gives the L"" in the expected list.
      GetMenuStringW(handle, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      items.push_back(text);
    }
    // Posted, since the menu's own loop takes its keys from the message queue. Nothing is
    // highlighted at first, so Down goes to the first item and Enter chooses it: index 0.
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_EQ(vcl::SystemModal().PopupMenu(request), std::optional<int>(0));
  // A single "&" in a menu text marks the next character as the access key, so the caption's own
  // one has to be doubled to be shown.
  EXPECT_EQ(items, (std::vector<std::wstring>{W("Files on this disk…"), L"", L"Save && go"}));
}

}  // namespace
}  // namespace win32_dialogs_test
