// The production seam end to end on the Qt wing: real Qt dialogs, driven as a user drives them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"

namespace vcl {
namespace {

// Acts once on the next modal dialog, when it has become the active window (typing earlier
// can be lost). A watchdog rejects a dialog left open, so a broken test fails instead of
// hanging. Both timers die with the driver, so none answers a later test's dialog.
class DialogDriver {
 public:
  // Both timers start here, so a driver must be constructed before the call that opens the dialog:
  // that call blocks, and the timers then fire inside the dialog's own event loop. The action has
  // to close the dialog, or the call returns only when the watchdog steps in.
  explicit DialogDriver(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      QWidget* dialog = QApplication::activeModalWidget();
      // The poll keeps ticking every 10 ms after it has acted; this flag is what limits the action
      // to one dialog.
      if (acted_ || !dialog || QApplication::activeWindow() != dialog) return;
      // Set before the call, because an action that lets events run could let the next tick enter
      // it again.
      acted_ = true;
      act_(dialog);
    });
    poll_.start(10);
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      timedOut_ = true;
      // Rejecting one dialog can uncover another modal one beneath it, so this repeats until no
      // modal QDialog is left.
      while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
      }
    });
    // The 20 seconds count from the driver's construction, not from the moment the dialog opens.
    watchdog_.start(20000);
  }
  // Checking here reports a timeout in every test that uses a driver, without the test asking for
  // it.
  ~DialogDriver() { EXPECT_FALSE(timedOut_) << "a dialog was left open"; }
  // False when no dialog became active. The expectations inside an action would then never have
  // run, so tests check this as well.
  bool Acted() const { return acted_; }

 private:
  // Declared before the timers, so it is destroyed after them and no tick can find it gone.
  std::function<void(QWidget*)> act_;
  QTimer poll_;
  QTimer watchdog_;
  bool acted_ = false;
  bool timedOut_ = false;
};

// The width a title needs in a title bar: the title in bold, and room for the bar's buttons.
int TitleWidth(const QString& title) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  // The buttons are allowed 3 * 24 = 72 pixels on top of the bold text.
  return QFontMetrics(font).horizontalAdvance(title) + 3 * 24;
}

TEST(RealDialogs, MessageBoxShowsIconButtonsAndPlainText) {
  struct Case {
    int flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // What the call returns after Esc: IDCANCEL where the box has a Cancel button, IDOK where OK
    // is its only one.
    int onEscape;
  };
  for (const Case& c : {Case{MB_ICONWARNING | MB_YESNOCANCEL, QMessageBox::Warning,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, IDCANCEL},
                        Case{MB_ICONERROR | MB_OK, QMessageBox::Critical, QMessageBox::Ok, IDOK}}) {
    // The part in angle brackets resembles a tag; shown as rich text it could vanish from the
    // message, hence the check for PlainText below.
    const QString text = QString::fromUtf8("Virtuální disketa < unknown disk > bude odstraněna");
    DialogDriver driver([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      // A failed ASSERT leaves only this lambda. The dialog stays open until the watchdog rejects
      // it.
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->standardButtons(), c.buttons);
      EXPECT_EQ(box->text(), text);
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Ztráta dat!"));
      QTest::keyClick(box, Qt::Key_Escape);
    });
    // Blocks until the driver's Esc closes the box, so the checks above run during this call.
    EXPECT_EQ(Modal().MessageBox({ToWide(text), u"Ztráta dat!", c.flags}), c.onEscape);
    EXPECT_TRUE(driver.Acted());
  }
}

// A question of buttons of its own: they show in their order, the first the default; a click
// gives its index, Esc none.
TEST(RealDialogs, AQuestionShowsItsButtonsAndGivesTheOneClicked) {
  const std::vector<WideString> buttons = {u"Replace", u"Skip", u"Replace all", u"Skip all"};
  // 2 clicks "Replace all", the third button; -1 stands for Esc.
  for (const int click : {2, -1}) {
    DialogDriver driver([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      EXPECT_EQ(box->text(), QString::fromUtf8("Návod.txt is there already."));
      QStringList shown;
      for (QAbstractButton* button : box->buttons()) {
        // The box's list can also hold hidden buttons, while the test is about what the user sees.
        if (button->isVisible()) shown << button->text();
      }
      EXPECT_EQ(shown, (QStringList{"Replace", "Skip", "Replace all", "Skip all"}));
      EXPECT_EQ(box->defaultButton()->text(), "Replace");
      if (click < 0) {
        QTest::keyClick(box, Qt::Key_Escape);
        // Leaves before the loop below, which would turn -1 into a huge index.
        return;
      }
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == ToQString(buttons[static_cast<std::size_t>(click)])) button->click();
      }
    });
    const std::optional<int> chosen =
        Modal().Choose({u"Návod.txt is there already.", u"Extract", MB_ICONWARNING, buttons});
    EXPECT_TRUE(driver.Acted());
    if (click < 0) {
      EXPECT_FALSE(chosen.has_value());
    } else {
      // An empty optional equals no number, so this also fails when the click gave no answer.
      EXPECT_EQ(chosen, click);
    }
  }
}

TEST(RealDialogs, InputPromptHoldsAtMost255CharactersAndProposesTheTextSelected) {
  DialogDriver driver([](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "New virtual disk");
    EXPECT_GE(dialog->width(), TitleWidth("New virtual disk"));
    EXPECT_EQ(edit->maxLength(), 255);
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(edit->selectedText(), "12");
    // Had the proposed text not been selected, the keys would be added to "12" instead of giving
    // "42".
    QTest::keyClicks(edit, "42");  // replaces the selection
    QTest::keyClick(edit, Qt::Key_Return);
  });
  // Goes in as the proposal and comes back as the answer: "12" in, "42" out.
  AnsiString value = "12";
  EXPECT_TRUE(InputQuery("New virtual disk", "Input virtual disk number (0 - 4953)", value));
  EXPECT_EQ(value, "42");
  EXPECT_TRUE(driver.Acted());
}

// The window manager must not cut the caption, the only sign of which command asks.
TEST(RealDialogs, InputPromptIsWideEnoughForItsCaption) {
  const char* caption = "Move selected disk to position x";
  int width = 0;
  DialogDriver driver([&](QWidget* dialog) {
    // Measured while the dialog exists; the comparison has to wait until the call has returned.
    width = dialog->width();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  AnsiString value = "0";
  EXPECT_FALSE(InputQuery(caption, "Input virtual disk number (0 - 4953)", value));
  EXPECT_TRUE(driver.Acted());
  EXPECT_GE(width, TitleWidth(caption));
}

TEST(RealDialogs, OpenDialogReturnsTheTypedPathInWindows1250) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString chosen = dir.filePath(QString::fromUtf8("Sbírka disket č"));  // no dot
  QFile file(chosen);
  // The dialog accepts existing files only, so the file must be on disk before its name is
  // entered.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  TForm form;
  TOpenDialog dialog(&form);
  dialog.InitialDir = text::Cp1250(dir.path().toStdString());
  dialog.Filter = "*.*|*.*|*.d80|*.d80|*.vrx|*.vrx";
  dialog.Options = {ofReadOnly,      ofHideReadOnly, ofPathMustExist,
                    ofFileMustExist, ofEnableSizing, ofForceShowHidden};
  DialogDriver driver([&](QWidget* widget) {
    auto* files = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
    // The filter keeps its label "*.*" but matches by "*", so the chosen name without a dot still
    // passes.
    EXPECT_EQ(files->selectedNameFilter(), "*.* (*)");
    EXPECT_TRUE(files->filter().testFlag(QDir::Hidden));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(files->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // The object name of the field in Qt's own file dialog. A native dialog would have no such
    // widget to drive, which is why DontUseNativeDialog is checked first.
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(chosen);
    QTest::keyClick(name, Qt::Key_Return);
  });
  ASSERT_TRUE(dialog.Execute());
  // The name holds characters outside ASCII, so its UTF-8 bytes would not match: the result must
  // be in the code page.
  EXPECT_EQ(dialog.FileName, text::Cp1250(chosen.toStdString()));
  EXPECT_TRUE(driver.Acted());
}

TEST(RealDialogs, SaveDialogAddsTheDefaultSuffix) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TForm form;
  TSaveDialog dialog(&form);
  dialog.InitialDir = dir.path().toStdString();
  dialog.DefaultExt = "d80";
  dialog.Options = {ofOverwritePrompt, ofEnableSizing};
  DialogDriver driver([](QWidget* widget) {
    auto* files = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(files->testOption(QFileDialog::DontConfirmOverwrite));
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // A bare name is taken relative to InitialDir and gets the suffix: "out" becomes out.d80 in
    // the temporary folder. That folder is new, so no overwrite question follows.
    name->setText("out");
    QTest::keyClick(name, Qt::Key_Return);
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, dir.filePath("out.d80").toStdString());
}

TEST(RealDialogs, ProgressDialogMapsProgressAndReportsCancel) {
  const QString title = "Writing a container with a long name.vrx";
  // This call returns while the dialog lives on, so no driver is needed and the test looks the
  // dialog up itself.
  auto progress = Modal().BeginProgress(ToWide(title), u"Rewriting the container");
  QProgressDialog* dialog = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<QProgressDialog*>(widget)) dialog = found;
  }
  ASSERT_NE(dialog, nullptr);
  // In milliseconds: work that ends sooner need not flash a dialog.
  EXPECT_EQ(dialog->minimumDuration(), 500);
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog->windowTitle(), title);
  EXPECT_EQ(dialog->labelText(), "Rewriting the container");
  EXPECT_GE(dialog->minimumWidth(), TitleWidth(title));

  // A 4 GiB container: the byte counts do not fit the dialog's int range.
  const std::uint64_t total = 4294206464ull;
  EXPECT_TRUE(progress->Update(total / 2, total));
  // Half the bytes must be half the range. Comparing the two values leaves the scale itself open.
  EXPECT_EQ(dialog->value() * 2, dialog->maximum());
  dialog->cancel();
  // After a cancel, Update's result tells the working code to stop.
  EXPECT_FALSE(progress->Update(total / 2 + 1, total));
  progress.reset();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // Releasing the handle must delete the dialog at once; one merely hidden would still be listed
    // here.
    EXPECT_EQ(qobject_cast<QProgressDialog*>(widget), nullptr);
  }
}

// Every dialog opens over the program's window, also when another program's window is the active
// one (as after files were dropped from it).
TEST(RealDialogs, EveryDialogHasTheMainWindowAsItsParentWhetherActiveOrNot) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  main->Show();
  QWidget* const window = &WindowOf(*main);
  QWidget other;  // the program the files came from
  other.show();
  other.activateWindow();
  // A driver waits for its dialog to become active, so the foreign window is made active before
  // any dialog opens.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_NE(QApplication::activeWindow(), window);

  std::vector<QWidget*> parents;
  const auto closeIt = [&](QWidget* dialog) {
    parents.push_back(dialog->parentWidget());
    qobject_cast<QDialog*>(dialog)->reject();
  };
  {
    // Each dialog gets a driver in a scope of its own, since a driver acts only once and two alive
    // together would both answer.
    DialogDriver driver(closeIt);
    Modal().MessageBox({u"text", u"caption", MB_ICONERROR});
  }
  {
    DialogDriver driver(closeIt);
    Modal().InputQuery(
        {u"Import D80 to position x", u"Input virtual disk number (0 - 4953)", u"0"});
  }
  {
    DialogDriver driver(closeIt);
    Modal().FileDialog({});
  }
  auto progress = Modal().BeginProgress(u"Writing c.vrx", u"Writing /tmp/c.vrx...");
  for (QWidget* widget : QApplication::allWidgets()) {
    if (qobject_cast<QProgressDialog*>(widget)) parents.push_back(widget->parentWidget());
  }
  // Released before the forms: the dialog is a child of the main window, which deletes its
  // children when destroyed.
  progress.reset();
  Application->DestroyForms();

  // One parent each from the message box, the prompt, the file dialog and the progress dialog; one
  // that never opened would shorten the list.
  ASSERT_EQ(parents.size(), 4u);
  // The window is already destroyed, so the pointers are compared as addresses and not followed.
  for (QWidget* parent : parents) EXPECT_EQ(parent, window);
}

// A folder is chosen in Qt's own dialog, under the title asked for, over the window that a
// DialogOwner names (a window of the program other than the main one), and over the main
// window again once the owner is gone.
TEST(RealDialogs, FolderDialogChoosesAFolderOverItsOwner) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QString::fromUtf8("Výpis disket"));
  ASSERT_TRUE(QDir().mkpath(folder));
  TForm* main = nullptr;
  Application->CreateForm(main);
  main->Show();
  auto* files = new TForm(main);  // the window that asks, freed with main
  files->Show();

  QWidget* parent = nullptr;
  std::optional<WideString> chosen;
  {
    // Names the parent only for this scope; its end brings back the main window, as checked below.
    const DialogOwner owner(files);
    DialogDriver driver([&](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      ASSERT_NE(dialog, nullptr);
      parent = dialog->parentWidget();
      EXPECT_EQ(dialog->windowTitle(), "Extract to folder");
      EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
      EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
      EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(folder);
      QTest::keyClick(name, Qt::Key_Return);
    });
    FileDialogRequest request;
    request.folder = true;
    request.title = u"Extract to folder";
    request.initialDir = ToWide(dir.path());
    chosen = Modal().FileDialog(request);
    EXPECT_TRUE(driver.Acted());
  }
  // Must come before DestroyForms, which frees this window together with main.
  EXPECT_EQ(parent, &WindowOf(*files));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(QDir(ToQString(*chosen)).canonicalPath(), QDir(folder).canonicalPath());
  EXPECT_EQ(DialogParent(), main);
  EXPECT_EQ(QtDialogParent(), &WindowOf(*main));
  Application->DestroyForms();
}

}  // namespace
}  // namespace vcl
