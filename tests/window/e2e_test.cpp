// End to end with the real Qt dialogs: shortcuts pressed in the shown window, each dialog
// answered by typing into it as a user does, and the list or the container's bytes afterwards.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/modal.h"
#include "platform/vcl/qt/peers.h"
#include "platform/vcl/stdctrls.h"
#include "tests/window/import_fixture.h"

namespace import_testing {
namespace {

using namespace testing_support;

// A text as Qt's dialogs show it, from a UTF-8 literal.
QString QU(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Answers the real dialogs in the order given. Each step acts on the next modal dialog once it
// has become the active window (typing earlier can be lost). A dialog of another kind than the
// step expects, or one that no step expects, fails the test and is rejected; a watchdog rejects
// whatever is left open, so a broken test fails instead of hanging. Progress dialogs of long
// rewrites run by themselves and are left alone.
class DialogScript {
 public:
  DialogScript() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(10);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      if (!timedOut_) ADD_FAILURE() << "a dialog was left open; rejected by the watchdog";
      timedOut_ = true;
      watchdog_.setInterval(100);  // and every later one
      while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
      }
    });
    watchdog_.start(20'000);
  }
  ~DialogScript() {
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog(s) never shown, first: "
                                << (steps_.empty() ? "" : steps_.front().what);
  }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  template <typename Dialog>
  DialogScript& Then(std::string what, std::function<void(Dialog*)> act) {
    steps_.push_back({std::move(what), [act = std::move(act)](QWidget* widget) {
                        auto* dialog = qobject_cast<Dialog*>(widget);
                        if (dialog) act(dialog);
                        return dialog != nullptr;
                      }});
    return *this;
  }

  bool Done() const { return steps_.empty(); }

 private:
  struct Step {
    std::string what;
    std::function<bool(QWidget*)> act;  // false: not the kind of dialog expected
  };

  void Poll() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || QApplication::activeWindow() != dialog || dialog == last_) return;
    if (qobject_cast<QProgressDialog*>(dialog)) return;
    last_ = dialog;
    const std::string title = dialog->windowTitle().toStdString();
    if (steps_.empty()) {
      ADD_FAILURE() << "unexpected dialog \"" << title << "\"";
      Reject(dialog);
      return;
    }
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    if (!step.act(dialog)) {
      ADD_FAILURE() << "expected the " << step.what << ", got the dialog \"" << title << "\"";
      Reject(dialog);
    }
  }

  static void Reject(QWidget* widget) {
    if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
  }

  std::deque<Step> steps_;
  QTimer poll_;
  QTimer watchdog_;
  QPointer<QWidget> last_;  // the dialog acted on, while it is still closing
  bool timedOut_ = false;
};

// Key presses for `text`. QTest spells only ASCII as keys; a Czech letter comes as a keyboard
// with a Czech layout sends it: a key event that carries the character as its text.
void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, static_cast<char>(c.unicode()));
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(widget, &press);
      QCoreApplication::sendEvent(widget, &release);
    }
  }
}

// Types into a dialog's line edit and presses Enter; rejects the dialog when there is none.
void TypeAndEnter(QDialog* dialog, QLineEdit* edit, const QString& text) {
  if (!edit) {
    ADD_FAILURE() << "no line edit in \"" << dialog->windowTitle().toStdString() << "\"";
    dialog->reject();
    return;
  }
  Type(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

class RealDialogs : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    vcl::SetModal(nullptr);  // the production dialogs from here on
    ShowAndActivate();
  }

  void TearDown() override {
    script_.reset();  // no poller outlives its test
    ImportTest::TearDown();
  }

  DialogScript& NewScript() {
    script_ = std::make_unique<DialogScript>();
    return *script_;
  }

  // Presses a shortcut once the main window is active again after the last dialog.
  void PressInWindow(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    vcl::WindowOf(*form).activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&vcl::WindowOf(*form)));
    QTest::keyClick(&vcl::WindowOf(*form), key, modifiers);
  }

  static void ExpectOpenDialog(QFileDialog* files) {
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(files->testOption(QFileDialog::DontUseNativeDialog));
  }

  // The open dialog: its name field emptied, `path` typed, Enter.
  static std::function<void(QFileDialog*)> TypePath(const fs::path& path) {
    return [path](QFileDialog* files) {
      ExpectOpenDialog(files);
      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
      if (name) name->clear();
      TypeAndEnter(files, name, QString::fromStdString(path.string()));
    };
  }

  // The position prompt under `caption`: checks the proposal, types `number` over it, Enter.
  static std::function<void(QInputDialog*)> EnterNumber(const char* caption, const char* proposed,
                                                        const char* number) {
    return [=](QInputDialog* prompt) {
      EXPECT_EQ(prompt->windowTitle(), caption);
      EXPECT_EQ(prompt->labelText(), "Input virtual disk number (0 - 4953)");
      auto* edit = prompt->findChild<QLineEdit*>();
      if (edit) {
        EXPECT_EQ(edit->text(), proposed);
        EXPECT_EQ(edit->selectedText(), proposed);  // typing replaces it
      }
      TypeAndEnter(prompt, edit, number);
    };
  }

  // The data-loss question: checks it, clicks Yes.
  static std::function<void(QMessageBox*)> ClickYes(const char* question) {
    return [=](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), QU("Ztráta dat!"));
      EXPECT_EQ(box->text(), QU(question));
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      if (!yes) {
        ADD_FAILURE() << "no Yes button";
        box->reject();
        return;
      }
      QTest::mouseClick(yes, Qt::LeftButton);
    };
  }

  // Opens `path` as a user does: Ctrl+O, the path typed into the real open dialog, Enter.
  void OpenByTyping(const fs::path& path) {
    NewScript().Then<QFileDialog>("open dialog", TypePath(path));
    PressInWindow(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(script_->Done());
    form->WaitForListing();
  }

  std::unique_ptr<DialogScript> script_;
};

TEST_F(RealDialogs, OpenTypedIntoTheFileDialogListsTheContainer) {
  const fs::path path = dir / "Sbírka disket" / "moje č. 1.vrx";
  fs::create_directories(path.parent_path());
  WriteBytes(
      path,
      Cat({MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true)), MakeBlankSlot(),
           MakeSlot(MakeStampedHeader("GAMES"), MakeSdosImage("GAMES", 40, 9, false))}));

  OpenByTyping(path);

  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "      0  DEMO        DEMO                              80x09  [0]   ",
                         "      1              < unknown disk - need format? >     x    [ ]   ",
                         "      2  GAMES       GAMES                             40x09  [0]  SS"}));
  EXPECT_EQ(form->ContainerPath, Cp1250Path(path));
  EXPECT_EQ(form->ListBox1->ItemIndex(), -1);
  EXPECT_EQ(Status(), kReady);
}

TEST_F(RealDialogs, CreateAndDeleteThroughTheRealPromptAndQuestion) {
  input = Cat({RecognisedDisk(0), RecognisedDisk(1), RecognisedDisk(2)});
  container = dir / "disks.vrx";
  WriteBytes(container, input);
  OpenByTyping(container);
  ASSERT_EQ(Lines().size(), 3u);

  NewScript().Then<QInputDialog>("prompt", EnterNumber("New virtual disk", "3", "1"));
  PressInWindow(Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(script_->Done());
  EXPECT_TRUE(SameContainer(ContainerNow(), Cat({Slot(0), MakeBlankSlot(), Slot(1), Slot(2)})));
  EXPECT_EQ(form->ListBox1->ItemIndex(), 1);

  NewScript()
      .Then<QInputDialog>("prompt", EnterNumber("Delete virtual disk", "1", "2"))
      .Then<QMessageBox>("question", ClickYes("Tato volba způsobí odstranění virtuální diskety 2. "
                                              "Opravdu chcete tuto operaci provést?"));
  PressInWindow(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_TRUE(script_->Done());
  EXPECT_TRUE(SameContainer(ContainerNow(), Cat({Slot(0), MakeBlankSlot(), Slot(2)})));
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Status(), kReady);
}

TEST_F(RealDialogs, ImportThroughTheRealFileDialogThenOverwriteWithTheProposedName) {
  input = Cat({RecognisedDisk(0), RecognisedDisk(1)});
  container = dir / "disks.vrx";
  WriteBytes(container, input);
  const Bytes image = SdosImage("HRA", 80, 9);
  const fs::path imagePath = WriteImage("Obrázky disket/hra č. 1.d80", image);
  const Bytes imported = ImportedSlot(image, "HRA");
  OpenByTyping(container);

  // The first import opens in the program's folder with no name proposed.
  NewScript()
      .Then<QInputDialog>("prompt", EnterNumber("Import D80 to position x", "2", "1"))
      .Then<QFileDialog>("import dialog", [&](QFileDialog* files) {
        EXPECT_EQ(QDir(files->directory()).canonicalPath(),
                  QDir(QCoreApplication::applicationDirPath()).canonicalPath());
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        if (name) {
          EXPECT_EQ(name->text(), "");
        }
        TypePath(imagePath)(files);
      });
  PressInWindow(Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(script_->Done());
  EXPECT_TRUE(SameContainer(ContainerNow(), Cat({Slot(0), imported, Slot(1)})));
  EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
  EXPECT_EQ(Status(), kReady);

  // Rewrite mode over a recognised disk: the real question, then the dialog proposes the last
  // file in its folder, and Enter takes it.
  form->Imoprtrewrite1->Click();
  NewScript()
      .Then<QInputDialog>("prompt", EnterNumber("Import D80 to position x", "1", "0"))
      .Then<QMessageBox>("question", ClickYes("Tato volba způsobí odstranění virtuální diskety 0. "
                                              "Opravdu chcete tuto operaci provést?"))
      .Then<QFileDialog>("import dialog", [&](QFileDialog* files) {
        ExpectOpenDialog(files);
        EXPECT_EQ(QDir(files->directory()).canonicalPath(),
                  QDir(QString::fromStdString(imagePath.parent_path().string())).canonicalPath());
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        if (name) {
          EXPECT_EQ(name->text(), QU("hra č. 1.d80"));
        }
        TypeAndEnter(files, name, "");
      });
  PressInWindow(Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(script_->Done());
  EXPECT_TRUE(SameContainer(ContainerNow(), Cat({imported, imported, Slot(1)})));
  EXPECT_EQ(form->ListBox1->ItemIndex(), 0);
  EXPECT_EQ(Status(), kReady);
}

// A refused or failed rewrite shows its box with the progress dialog gone: the dialog's own
// delay must not bring it up over the box (and its OK button) half a second later.
TEST_F(RealDialogs, NoProgressDialogComesUpOverTheBoxOfAFailedRewrite) {
  struct Case {
    const char* name;
    bool full;  // else the container is gone when Create runs
    const char* caption;
  };
  for (const Case& c : {Case{"missing container", false, "Chyba načítání VRX"},
                        Case{"container full", true, "Chyba ukládání VRX"}}) {
    SCOPED_TRACE(c.name);
    container = dir / (std::string(c.full ? "full" : "gone") + ".vrx");
    if (c.full) {
      MakeSparseFile(container, vrx::kMaxContainerSize);
    } else {
      WriteBytes(container, RecognisedDisk(0));
    }
    OpenByTyping(container);
    if (!c.full) fs::remove(container);

    bool progressOverTheBox = true;
    NewScript()
        .Then<QInputDialog>("prompt",
                            [](QInputDialog* prompt) {
                              TypeAndEnter(prompt, prompt->findChild<QLineEdit*>(), "0");
                            })
        .Then<QMessageBox>("failure box", [&](QMessageBox* box) {
          EXPECT_EQ(box->windowTitle(), QU(c.caption));
          QTest::qWait(800);  // past the progress dialog's delay
          progressOverTheBox = QApplication::activeModalWidget() != box;
          for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) {
              progressOverTheBox = true;
            }
          }
          QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
    PressInWindow(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(script_->Done());
    EXPECT_FALSE(progressOverTheBox);
    QTest::qWait(100);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      EXPECT_EQ(qobject_cast<QProgressDialog*>(widget), nullptr) << "left behind";
    }
    EXPECT_EQ(Status(), kReady);
  }
}

}  // namespace
}  // namespace import_testing
