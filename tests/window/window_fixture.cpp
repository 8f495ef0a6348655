// The fixture of the window's tests.
#include "tests/window/window_fixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

// Creates the global Form1 for each test and reaches its controls through form, which is null
// before SetUp and after TearDown.
void WindowTest::SetUp() {
  vcl::Application->CreateForm(Form1);
  form = Form1;
}

void WindowTest::TearDown() {
  vcl::Application->DestroyForms();
  // Cleared once the forms are destroyed, as both pointers would otherwise dangle.
  form = nullptr;
  Form1 = nullptr;
}

void WindowTest::ShowAndActivate() {
  form->Show();
  QMainWindow* window = form->Widget();
  window->activateWindow();
  // activateWindow only requests activation, so wait for it; a failure here leaves this helper,
  // not the calling test.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void WindowTest::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // Null while no window of the application is active, so ShowAndActivate comes first.
  QWidget* target = QApplication::activeWindow();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, key, modifiers);
}

std::filesystem::path WindowTest::OpenContainer(const testing_support::Bytes& bytes,
                                                const std::string& name) {
  const auto path = dir / name;
  testing_support::WriteBytes(path, bytes);
  // The answer must be scripted before the click that asks for a file.
  modal.AnswerFile(Q(path));
  form->Open1->Click();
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
