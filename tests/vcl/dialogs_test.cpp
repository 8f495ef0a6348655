// The file dialogs and the prompt as requests to the modal seam, and the scripted answerer itself.
#include "platform/vcl/dialogs.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/file_drag.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/qtext.h"
#include "platform/vcl/testing/scripted_modal.h"

namespace vcl {
namespace {

// Sends the file dialogs and the prompt to ScriptedModal, which takes the place of the real
// Modal() while it lives and gives it back when destroyed. A test queues answers, makes the call,
// then compares the recorded request and what came back to the caller. Names are Windows-1250
// bytes on the program's side and Unicode on Qt's side, so both directions are checked, with names
// that do not fit. The later tests turn to the answerer itself and collect its failures through a
// handler, so that an expected failure does not fail the test.
TEST(FileDialogs, OpenDialogAsksWithQtFiltersAndTakesTheChosenPath) {
  TForm form;
  TOpenDialog dialog(&form);
  dialog.InitialDir = text::Cp1250("/home/u/Diskety č/");
  dialog.FileName = text::Cp1250("sbírka.vrx");
  // Pairs of description and pattern: nine parts make four filters, and "dangling", which has no
  // pattern, is dropped. The "; " between two patterns becomes the single space Qt wants.
  dialog.Filter = "*.*|*.*|*.d80|*.d80|Images|*.d40; *.img|*.vrx|*.vrx|dangling";
  // ofFileMustExist and ofForceShowHidden show up in the request below; ofOverwritePrompt is left
  // out, so its flag must be false.
  dialog.Options = {ofReadOnly,      ofHideReadOnly, ofPathMustExist,
                    ofFileMustExist, ofEnableSizing, ofForceShowHidden};
  ScriptedModal modal;
  modal.AnswerFile(QString::fromUtf8("/home/u/Diskety č/druhá.vrx"));

  ASSERT_TRUE(dialog.Execute());
  // FileName is both the proposal and the result: the chosen path replaces it, turned back into
  // Windows-1250 bytes.
  EXPECT_EQ(dialog.FileName, text::Cp1250("/home/u/Diskety č/druhá.vrx"));
  const ScriptedRequest& asked = modal.Last();
  EXPECT_EQ(asked.kind, ScriptedRequest::Kind::FileDialog);
  EXPECT_FALSE(asked.save);
  EXPECT_EQ(asked.initialDir, QString::fromUtf8("/home/u/Diskety č/"));
  EXPECT_EQ(asked.fileName, QString::fromUtf8("sbírka.vrx"));
  // "*.*" would hide names without a dot: Qt is given "*".
  EXPECT_EQ(asked.nameFilters,
            (QStringList{"*.* (*)", "*.d80 (*.d80)", "Images (*.d40 *.img)", "*.vrx (*.vrx)"}));
  EXPECT_TRUE(asked.fileMustExist);
  EXPECT_TRUE(asked.showHidden);
  EXPECT_FALSE(asked.overwritePrompt);
}

TEST(FileDialogs, SaveDialogAsksForSuffixAndOverwritePrompt) {
  TForm form;
  TSaveDialog dialog(&form);
  dialog.DefaultExt = "d80";
  dialog.Options = {ofOverwritePrompt, ofEnableSizing};
  // The name already ends in the default suffix. The suffix goes out as a field of the request,
  // and the name must come back as it was.
  dialog.FileName = "/tmp/c.vrx.export.d80";
  ScriptedModal modal;
  modal.CancelFile();

  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/c.vrx.export.d80");  // unchanged when cancelled
  const ScriptedRequest& asked = modal.Last();
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.defaultSuffix, "d80");
  EXPECT_TRUE(asked.overwritePrompt);
  EXPECT_FALSE(asked.fileMustExist);
  // An unset Filter gives an empty list, not a list with one empty filter.
  EXPECT_TRUE(asked.nameFilters.isEmpty());
}

TEST(FileDialogs, AChosenNameWindows1250CannotHoldIsAnErrorNotAnotherFile) {
  TForm form;
  TOpenDialog dialog(&form);
  dialog.FileName = "old.vrx";
  ScriptedModal modal;
  modal.AnswerFile(QString::fromUtf8("/tmp/日本.vrx"));
  // Caught by hand rather than with EXPECT_THROW, because the message and the Unicode name inside
  // the exception are checked too.
  try {
    dialog.Execute();
    ADD_FAILURE() << "accepted";
  } catch (const EUnusableFileName& e) {
    // Message is bytes and cannot hold the two foreign characters, so only its plain parts are
    // looked for; FileName keeps the exact name.
    EXPECT_NE(e.Message.find("Windows-1250"), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.find("/tmp/"), std::string::npos) << e.Message;
    EXPECT_EQ(e.FileName, QString::fromUtf8("/tmp/日本.vrx"));
    // The application's handler shows the name as it is, not as Windows-1250 comes near it.
    modal.AnswerMessageBox(IDOK);
    // Passed on by reference as the derived type, so that the handler can still reach the Unicode
    // name.
    Application->ShowException(e);
    EXPECT_EQ(modal.Last().text,
              QString::fromUtf8("Cannot use the file /tmp/日本.vrx: its name has "
                                "characters that Windows-1250 cannot represent."));
    EXPECT_EQ(modal.Last().flags, MB_ICONERROR | MB_OK);
  }
  // The conversion fails before FileName is assigned, so the old value is still there.
  EXPECT_EQ(dialog.FileName, "old.vrx");
}

TEST(InputQuery, ProposesTheValueAndReturnsTheEditedText) {
  ScriptedModal modal;
  // Answers are used in the order queued: the first InputQuery gets "4953", the second is
  // cancelled.
  modal.AnswerInput("4953").CancelInput();
  AnsiString value = "12";
  EXPECT_TRUE(InputQuery("New virtual disk", "Input virtual disk number (0 - 4953)", value));
  EXPECT_EQ(value, "4953");
  const ScriptedRequest& asked = modal.Last();
  EXPECT_EQ(asked.kind, ScriptedRequest::Kind::Input);
  EXPECT_EQ(asked.caption, "New virtual disk");
  EXPECT_EQ(asked.text, "Input virtual disk number (0 - 4953)");
  // The request holds the value as it was before the edit, though the variable is "4953" by now.
  EXPECT_EQ(asked.value, "12");
  EXPECT_EQ(asked.maxLength, 255);

  EXPECT_FALSE(InputQuery("Delete virtual disk", "Input virtual disk number (0 - 4953)", value));
  EXPECT_EQ(value, "4953");  // unchanged when cancelled
}

// A name that does not fit gives nullopt from FromQString, for callers that can go on without it,
// but an exception from PathFromQString.
TEST(QtText, ConversionAtTheBoundary) {
  EXPECT_EQ(ToQString("\x8A\x9A\xE8\xF8\xFD"), QString::fromUtf8("Šščřý"));
  EXPECT_EQ(FromQString(QString::fromUtf8("Šščřý")), AnsiString("\x8A\x9A\xE8\xF8\xFD"));
  EXPECT_EQ(FromQString(QString::fromUtf8("日本")), std::nullopt);
  EXPECT_EQ(PathFromQString(QString::fromUtf8("/tmp/č")), "/tmp/\xE8");
  EXPECT_THROW(PathFromQString(QString::fromUtf8("/tmp/日本")), Exception);
}

// Files dragged out of the program carry their URLs, as file managers take them.
TEST(FileDrag, DataCarriesTheFilesAsLocalUrls) {
  // The names hold a space, a '#' and Czech letters: an unescaped '#' would start a URL fragment
  // and cut the path to "/tmp/vrek-x/a b".
  const QStringList paths = {QString::fromUtf8("/tmp/vrek-x/Hry řeší"),
                             QString::fromUtf8("/tmp/vrek-x/a b#1.txt")};
  const auto data = FileDragData(paths);
  ASSERT_TRUE(data->hasUrls());
  ASSERT_EQ(data->urls().size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(data->urls()[i].isLocalFile());
    EXPECT_EQ(data->urls()[i].toLocalFile(), paths[i]);
  }
  // The MIME type under which other programs look for dropped files.
  EXPECT_TRUE(data->hasFormat("text/uri-list"));
}

// The answerer must fail a test loudly, never hang or answer at random.
class ScriptedModalTest : public ::testing::Test {
 protected:
  std::vector<std::string> failures;
  // The handler belongs to one answerer, so call this for each new one before its first request.
  // It captures the fixture, which outlives the answerers made in a test body.
  void Catch(ScriptedModal& modal) {
    modal.SetFailureHandler([this](const std::string& m) { failures.push_back(m); });
  }
};

TEST_F(ScriptedModalTest, AnswersInOrderAndRecordsEveryRequest) {
  ScriptedModal modal;
  EXPECT_EQ(&Modal(), &modal);
  modal.AnswerMessageBox(IDYES).AnswerInput("7").AnswerMessageBox(IDNO);
  EXPECT_EQ(Modal().MessageBox({"q1", "c", MB_ICONWARNING | MB_YESNOCANCEL}), IDYES);
  EXPECT_EQ(Modal().InputQuery({"t", "p", "3", 255}), QString("7"));
  EXPECT_EQ(Modal().MessageBox({"q2", "c", MB_ICONWARNING | MB_YESNOCANCEL}), IDNO);
  ASSERT_EQ(modal.Requests().size(), 3u);
  EXPECT_EQ(modal.RequestsOf(ScriptedRequest::Kind::MessageBox).size(), 2u);
  EXPECT_EQ(modal.Requests()[2].text, "q2");
  // An answer left over here would be a failure when the answerer is destroyed.
  EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(ScriptedModalTest, UnexpectedOrMismatchedRequestsFailAndAreCancelled) {
  {
    ScriptedModal modal;
    Catch(modal);
    // With nothing queued the request is reported and answered as cancelled, so the code under
    // test goes on instead of waiting for a user.
    EXPECT_EQ(modal.MessageBox({"Soubor x se nepodařilo otevřít. ", "Chyba", MB_ICONERROR}),
              IDCANCEL);
    modal.AnswerFile("/tmp/a");
    // The answer of the wrong kind stays in the queue, which is why one is still pending and the
    // end of the block adds the third failure.
    EXPECT_EQ(modal.InputQuery({"t", "p", "", 255}), std::nullopt);  // a file answer is next
    EXPECT_EQ(modal.Pending(), 1u);
  }  // the unused file answer fails too
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].find("no answer queued"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("file dialog"), std::string::npos) << failures[1];
  EXPECT_NE(failures[2].find("never used"), std::string::npos) << failures[2];
  EXPECT_EQ(dynamic_cast<ScriptedModal*>(&Modal()), nullptr);  // the real dialogs are back
}

// Only boxes with nothing but an OK button are let through. The Yes/No/Cancel box still needs a
// queued answer, so it makes the one failure; both are recorded.
TEST_F(ScriptedModalTest, OkBoxesCanBeAcknowledgedWithoutAnAnswer) {
  ScriptedModal modal;
  Catch(modal);
  modal.AcknowledgeOkBoxes();
  EXPECT_EQ(Modal().MessageBox({"Chyba", "c", MB_ICONERROR | MB_OK}), IDOK);
  EXPECT_EQ(Modal().MessageBox({"?", "c", MB_YESNOCANCEL}), IDCANCEL);  // still asks
  EXPECT_EQ(modal.Requests().size(), 2u);
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(ScriptedModalTest, ProgressRunsToItsEndUnlessCancelled) {
  ScriptedModal modal;
  // Two updates are let through, then each later one returns false: 1 and 2 go on, 3 and 4 are
  // told to stop.
  modal.CancelProgressAfter(2);
  {
    auto progress = Modal().BeginProgress("Writing c.vrx", "Rewriting");
    EXPECT_TRUE(progress->Update(1, 10));
    EXPECT_TRUE(progress->Update(2, 10));
    EXPECT_FALSE(progress->Update(3, 10));
    EXPECT_FALSE(progress->Update(4, 10));
  }
  // The cancel was used up by the first progress, so this one runs to its end.
  auto unscripted = Modal().BeginProgress("Writing c.vrx", "Again");
  for (int i = 0; i <= 10; ++i) EXPECT_TRUE(unscripted->Update(i, 10));
  const ScriptedRequest& first = modal.Requests()[0];
  EXPECT_EQ(first.caption, "Writing c.vrx");
  EXPECT_EQ(first.text, "Rewriting");
  // Refused updates count too: two accepted and two refused make 4.
  EXPECT_EQ(first.updates, 4);
  EXPECT_TRUE(first.cancelled);
  // The loop runs from 0 to 10 inclusive, which makes 11 updates.
  EXPECT_EQ(modal.Last().updates, 11);
  EXPECT_EQ(modal.Last().lastDone, 10u);
  EXPECT_FALSE(modal.Last().cancelled);
}

// A test sees which window each dialog would open over, and a folder request as it was made.
TEST_F(ScriptedModalTest, RecordsTheParentAndAFolderRequest) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  // Taken while the form exists. After DestroyForms it is only compared as an address, never
  // followed.
  QWidget* const mainWindow = main->Widget();
  QWidget other;  // another window of the program
  ScriptedModal modal;
  modal.AnswerFile("/tmp/out").AnswerMessageBox(IDOK);
  {
    // Makes the other window the parent until the block ends; after that the main form's window is
    // the parent again.
    const DialogOwner owner(&other);
    FileDialogRequest request;
    request.folder = true;
    request.title = "Extract to folder";
    EXPECT_EQ(Modal().FileDialog(request), QString("/tmp/out"));
  }
  Modal().MessageBox({"text", "caption", MB_OK});
  // Comes before the ASSERT below, which could leave the test early and hand this main form on to
  // the next test.
  Application->DestroyForms();
  ASSERT_EQ(modal.Requests().size(), 2u);
  EXPECT_TRUE(modal.Requests()[0].folder);
  EXPECT_EQ(modal.Requests()[0].title, "Extract to folder");
  EXPECT_EQ(modal.Requests()[0].parent, &other);
  EXPECT_EQ(modal.Requests()[1].parent, mainWindow);
}

TEST_F(ScriptedModalTest, WhileOpenRunsWhenTheDialogIsAnswered) {
  ScriptedModal modal;
  int state = 0;
  // The callback runs when the request is answered, not when the answer is queued: it must see the
  // 1 that is set further down.
  modal.AnswerInput("1", [&] {
    EXPECT_EQ(state, 1);
    state = 2;
  });
  state = 1;
  AnsiString value;
  InputQuery("c", "p", value);
  EXPECT_EQ(state, 2);
}

}  // namespace
}  // namespace vcl
