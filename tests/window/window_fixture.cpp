// The fixture of the window's tests.
#include "tests/window/window_fixture.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/user_input.h"

#ifdef _WIN32
#include "app/system_windows.h"
#endif

std::filesystem::path ProgramFile() {
#ifdef _WIN32
  // Long enough for the longest path Windows can return, so the name is not cut. The call returns
  // the length without the closing zero; a failure returns 0 and gives an empty path.
  std::wstring name(32768, L'\0');
  name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
  return std::filesystem::path(name);
#else
  return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

void WindowTest::SetUp() {
  vcl::Application->CreateForm(Form1);
  form = Form1;
}

// The forms go first; both pointers would dangle afterwards and are therefore cleared.
void WindowTest::TearDown() {
  vcl::Application->DestroyForms();
  form = nullptr;
  Form1 = nullptr;
}

void WindowTest::ShowAndActivate() {
  // A failure here ends only this method; the calling test goes on unless it checks for it.
  ASSERT_TRUE(vcl::testing::ShowActive(*form));
}

void WindowTest::Press(vcl::TShortCut key) {
  vcl::testing::PressKey(key);
}

std::filesystem::path WindowTest::OpenContainer(const testing_support::Bytes& bytes,
                                                const std::string& name) {
  const auto path = dir / name;
  testing_support::WriteBytes(path, bytes);
  // Queued before the click, since Open asks for the file during it.
  modal.AnswerFile(Q(path));
  form->Open1->Click();
  form->WaitForListing();
  return path;
}

std::vector<std::string> WindowTest::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < form->ListBox1->Items->Count(); ++i)
    lines.push_back(form->ListBox1->Items->Strings(i));
  return lines;
}

std::string WindowTest::Status() const {
  return form->StatusBar1->SimpleText();
}
