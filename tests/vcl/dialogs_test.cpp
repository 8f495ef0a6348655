// The file dialogs and the prompt as requests to the modal seam, and the scripted answerer itself.
#include "platform/vcl/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/testing/scripted_modal.h"

namespace vcl {
namespace {

TEST(FileDialogs, OpenDialogAsksWithItsFiltersAndTakesTheChosenPath) {
  TForm form;
  TOpenDialog dialog(&form);
  dialog.InitialDir = text::Cp1250("/home/u/Diskety č/");
  dialog.FileName = text::Cp1250("sbírka.vrx");
  // Nine parts between the bars make four pairs of description and masks; the ninth, "dangling",
  // has no partner. Within a pair a semicolon parts the masks, so "*.d40; *.img" becomes two.
  dialog.Filter = "*.*|*.*|*.d80|*.d80|Images|*.d40; *.img|*.vrx|*.vrx|dangling";
  dialog.Options = {ofReadOnly,      ofHideReadOnly, ofPathMustExist,
                    ofFileMustExist, ofEnableSizing, ofForceShowHidden};
  ScriptedModal modal;
  // The answer is given in UTF-8, as a user's choice would come from the window system, and must
  // arrive in FileName as Windows-1250 bytes.
  modal.AnswerFile("/home/u/Diskety č/druhá.vrx");

  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, text::Cp1250("/home/u/Diskety č/druhá.vrx"));
  const ScriptedRequest& asked = modal.Last();
  EXPECT_EQ(asked.kind, ScriptedRequest::Kind::FileDialog);
  EXPECT_FALSE(asked.save);
  EXPECT_EQ(asked.initialDir, "/home/u/Diskety č/");
  EXPECT_EQ(asked.fileName, "sbírka.vrx");
  // Each choice with its masks, blanks around them dropped; a description without a mask too.
  EXPECT_EQ(asked.filters, (std::vector<FileFilter>{{u"*.*", {u"*.*"}},
                                                    {u"*.d80", {u"*.d80"}},
                                                    {u"Images", {u"*.d40", u"*.img"}},
                                                    {u"*.vrx", {u"*.vrx"}}}));
  // These follow from ofFileMustExist and ofForceShowHidden in the options; ofOverwritePrompt is
  // not among them, so the last one stays false.
  EXPECT_TRUE(asked.fileMustExist);
  EXPECT_TRUE(asked.showHidden);
  EXPECT_FALSE(asked.overwritePrompt);
}

TEST(FileDialogs, SaveDialogAsksForSuffixAndOverwritePrompt) {
  TForm form;
  TSaveDialog dialog(&form);
  dialog.DefaultExt = "d80";
  dialog.Options = {ofOverwritePrompt, ofEnableSizing};
  dialog.FileName = "/tmp/c.vrx.export.d80";
  ScriptedModal modal;
  // A cancellation is queued like any other answer; without it the request would count as
  // unexpected.
  modal.CancelFile();

  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/c.vrx.export.d80");  // unchanged when cancelled
  const ScriptedRequest& asked = modal.Last();
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.defaultSuffix, "d80");
  EXPECT_TRUE(asked.overwritePrompt);
  EXPECT_FALSE(asked.fileMustExist);
  EXPECT_TRUE(asked.filters.empty());
}

TEST(FileDialogs, AChosenNameWindows1250CannotHoldIsAnErrorNotAnotherFile) {
  TForm form;
  TOpenDialog dialog(&form);
  dialog.FileName = "old.vrx";
  ScriptedModal modal;
  modal.AnswerFile("/tmp/日本.vrx");
  try {
    dialog.Execute();
    // Reached only if Execute returns, which would mean that the name had been accepted in some
    // altered form.
    ADD_FAILURE() << "accepted";
  } catch (const EUnusableFileName& e) {
    // The message is Windows-1250 text and cannot hold the name itself, so the exception carries
    // the true name apart, as wide text in FileName.
    EXPECT_NE(e.Message.find("Windows-1250"), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.find("/tmp/"), std::string::npos) << e.Message;
    EXPECT_EQ(e.FileName, u"/tmp/日本.vrx");
    // The application's handler shows the name as it is, not as Windows-1250 comes near it.
    modal.AnswerMessageBox(IDOK);
    Application->ShowException(e);
    EXPECT_EQ(modal.Last().text,
              "Cannot use the file /tmp/日本.vrx: its name has characters that Windows-1250 "
              "cannot represent.");
    EXPECT_EQ(modal.Last().flags, MB_ICONERROR | MB_OK);
  }
  // The conversion must fail before FileName is assigned, so that the caller keeps the earlier
  // name.
  EXPECT_EQ(dialog.FileName, "old.vrx");
}

TEST(InputQuery, ProposesTheValueAndReturnsTheEditedText) {
  ScriptedModal modal;
  // Both answers are queued at once and used in order: the first call takes "4953", the second is
  // cancelled.
  modal.AnswerInput("4953").CancelInput();
  AnsiString value = "12";
  EXPECT_TRUE(InputQuery("New virtual disk", "Input virtual disk number (0 - 4953)", value));
  EXPECT_EQ(value, "4953");
  const ScriptedRequest& asked = modal.Last();
  EXPECT_EQ(asked.kind, ScriptedRequest::Kind::Input);
  EXPECT_EQ(asked.caption, "New virtual disk");
  EXPECT_EQ(asked.text, "Input virtual disk number (0 - 4953)");
  EXPECT_EQ(asked.value, "12");
  // The caller passes no limit; InputQuery itself puts 255 into the request.
  EXPECT_EQ(asked.maxLength, 255);

  EXPECT_FALSE(InputQuery("Delete virtual disk", "Input virtual disk number (0 - 4953)", value));
  EXPECT_EQ(value, "4953");  // unchanged when cancelled
}

TEST(WideText, ConversionAtTheBoundary) {
  EXPECT_EQ(ToWide("\x8A\x9A\xE8\xF8\xFD"), u"Šščřý");
  EXPECT_EQ(ToWide("a\x81"), u"a\uFFFD");            // a name: no character stands for the byte
  EXPECT_EQ(ToWideForDisplay("a\x81"), u"a\u2591");  // shown: one cell
  EXPECT_EQ(FromWide(u"Šščřý"), AnsiString("\x8A\x9A\xE8\xF8\xFD"));
  // Three ways to meet a character that Windows-1250 lacks: FromWide gives no value, FromWideLossy
  // puts '?' in its place, and PathFromWide throws, since a path with a replaced character would
  // name another file.
  EXPECT_EQ(FromWide(u"日本"), std::nullopt);
  EXPECT_EQ(FromWideLossy(u"a日b"), "a?b");
  EXPECT_EQ(PathFromWide(u"/tmp/č"), "/tmp/\xE8");
  EXPECT_THROW(PathFromWide(u"/tmp/日本"), EUnusableFileName);
  EXPECT_EQ(Utf8ToWide("Hry řeší"), u"Hry řeší");
  EXPECT_EQ(WideToUtf8(u"Hry řeší"), "Hry řeší");
}

// The answerer must fail a test loudly, never hang or answer at random.
class ScriptedModalTest : public ::testing::Test {
 protected:
  // A member of the fixture, so it outlives the answerers made in the tests: their destructors may
  // still report an unused answer here.
  std::vector<std::string> failures;
  // Collects the failures as text, so that a test can provoke them and check their wording without
  // failing itself.
  void Catch(ScriptedModal& modal) {
    modal.SetFailureHandler([this](const std::string& m) { failures.push_back(m); });
  }
};

TEST_F(ScriptedModalTest, AnswersInOrderAndRecordsEveryRequest) {
  ScriptedModal modal;
  // Constructing the answerer is enough to put it in place of the real dialogs.
  EXPECT_EQ(&Modal(), &modal);
  // Answers of all kinds share one queue, so their order must match the order of the requests,
  // whatever their kinds.
  modal.AnswerMessageBox(IDYES).AnswerInput("7").AnswerMessageBox(IDNO);
  EXPECT_EQ(Modal().MessageBox({u"q1", u"c", MB_ICONWARNING | MB_YESNOCANCEL}), IDYES);
  EXPECT_EQ(Modal().InputQuery({u"t", u"p", u"3", 255}), WideString(u"7"));
  EXPECT_EQ(Modal().MessageBox({u"q2", u"c", MB_ICONWARNING | MB_YESNOCANCEL}), IDNO);
  ASSERT_EQ(modal.Requests().size(), 3u);
  EXPECT_EQ(modal.RequestsOf(ScriptedRequest::Kind::MessageBox).size(), 2u);
  EXPECT_EQ(modal.Requests()[2].text, "q2");
  EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(ScriptedModalTest, UnexpectedOrMismatchedRequestsFailAndAreCancelled) {
  {
    // The inner block ends the answerer's life before the failures are counted, because the third
    // one comes from its destructor.
    ScriptedModal modal;
    Catch(modal);
    EXPECT_EQ(modal.MessageBox({u"Soubor x se nepodařilo otevřít. ", u"Chyba", MB_ICONERROR}),
              IDCANCEL);
    modal.AnswerFile("/tmp/a");
    EXPECT_EQ(modal.InputQuery({u"t", u"p", u"", 255}), std::nullopt);  // a file answer is next
    // A mismatched request does not use up the answer: the file answer is still waiting and is
    // reported when the block ends.
    EXPECT_EQ(modal.Pending(), 1u);
  }  // the unused file answer fails too
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].find("no answer queued"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("file dialog"), std::string::npos) << failures[1];
  EXPECT_NE(failures[2].find("never used"), std::string::npos) << failures[2];
  EXPECT_EQ(dynamic_cast<ScriptedModal*>(&Modal()), nullptr);  // the real dialogs are back
}

TEST_F(ScriptedModalTest, OkBoxesCanBeAcknowledgedWithoutAnAnswer) {
  ScriptedModal modal;
  Catch(modal);
  modal.AcknowledgeOkBoxes();
  // MB_OK is zero, so a box with only an OK button is known by the absence of other button bits.
  // MB_YESNOCANCEL has such bits, and with nothing queued it fails and is cancelled.
  EXPECT_EQ(Modal().MessageBox({u"Chyba", u"c", MB_ICONERROR | MB_OK}), IDOK);
  EXPECT_EQ(Modal().MessageBox({u"?", u"c", MB_YESNOCANCEL}), IDCANCEL);  // still asks
  EXPECT_EQ(modal.Requests().size(), 2u);
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(ScriptedModalTest, ProgressRunsToItsEndUnlessCancelled) {
  ScriptedModal modal;
  // Two updates are let through; the third is refused and so is every later one in this run. The
  // script covers a single progress, so the next one runs to its end.
  modal.CancelProgressAfter(2);
  {
    auto progress = Modal().BeginProgress(u"Writing c.vrx", u"Rewriting");
    EXPECT_TRUE(progress->Update(1, 10));
    EXPECT_TRUE(progress->Update(2, 10));
    EXPECT_FALSE(progress->Update(3, 10));
    EXPECT_FALSE(progress->Update(4, 10));
  }
  auto unscripted = Modal().BeginProgress(u"Writing c.vrx", u"Again");
  // From 0 to 10 inclusive is eleven calls, hence 11 updates below with 10 as the last amount
  // done.
  for (int i = 0; i <= 10; ++i) EXPECT_TRUE(unscripted->Update(i, 10));
  const ScriptedRequest& first = modal.Requests()[0];
  EXPECT_EQ(first.caption, "Writing c.vrx");
  EXPECT_EQ(first.text, "Rewriting");
  // Refused updates are counted too: two accepted and two refused make 4.
  EXPECT_EQ(first.updates, 4);
  EXPECT_TRUE(first.cancelled);
  EXPECT_EQ(modal.Last().updates, 11);
  EXPECT_EQ(modal.Last().lastDone, 10u);
  EXPECT_FALSE(modal.Last().cancelled);
}

// A test sees which window each dialog would open over, and a folder request as it was made.
TEST_F(ScriptedModalTest, RecordsTheParentAndAFolderRequest) {
  TForm* main = nullptr;
  // The main form is the parent that dialogs fall back on when no living owner is named.
  Application->CreateForm(main);
  ScriptedModal modal;
  modal.AnswerFile("/tmp/out").AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
  // Kept only to compare addresses: the form itself is gone when the requests are checked.
  const TForm* otherForm = nullptr;
  {
    TForm other(main);  // another window of the program
    otherForm = &other;
    const DialogOwner owner(&other);
    FileDialogRequest request;
    request.folder = true;
    request.title = u"Extract to folder";
    EXPECT_EQ(Modal().FileDialog(request), WideString(u"/tmp/out"));
    {
      const DialogOwner gone(new TForm(main));
      // The form made on the line above is the last one owned, so back() is the owner just named.
      // The box that follows must open over the main form, not over the outer owner, although that
      // one is still alive.
      delete Application->MainForm()->OwnedForms().back();  // that window went meanwhile
      Modal().MessageBox({u"over the main window", u"caption", MB_OK});
    }
  }
  // Both owners have gone out of scope, so this box belongs to the main form again.
  Modal().MessageBox({u"text", u"caption", MB_OK});
  const TForm* mainForm = main;
  // Removes the main form so that later tests in the same process do not inherit it. From here on
  // mainForm is only an address to compare.
  Application->DestroyForms();
  ASSERT_EQ(modal.Requests().size(), 3u);
  EXPECT_TRUE(modal.Requests()[0].folder);
  EXPECT_EQ(modal.Requests()[0].title, "Extract to folder");
  EXPECT_EQ(modal.Requests()[0].parent, otherForm);
  EXPECT_EQ(modal.Requests()[1].parent, mainForm);  // the owner named had gone
  EXPECT_EQ(modal.Requests()[2].parent, mainForm);
}

// A popup menu as it came up, the item chosen run as its click; a disabled item cannot be.
TEST_F(ScriptedModalTest, PopupMenusAreRecordedAndAnswered) {
  TForm form;
  TPopupMenu popup(&form);
  TMenuItem files(&form);
  files.SetCaption(text::Cp1250("Files on this disk…"));
  TMenuItem line(&form);
  line.SetCaption("-");
  TMenuItem other(&form);
  other.SetCaption("Other");
  other.SetEnabled(false);
  other.SetHint("not here");
  for (TMenuItem* item : {&files, &line, &other}) popup.Add(item);
  int clicks = 0;
  files.OnClick = [&](TObject*) { ++clicks; };

  ScriptedModal modal;
  Catch(modal);
  // The index follows the order of adding and counts the separator: 0 is the first item, 2 the
  // disabled one. The three answers serve the three calls below, and only the first may run a
  // click.
  modal.ChoosePopupItem(0).LeavePopup().ChoosePopupItem(2);
  popup.Popup(10, 20);
  popup.Popup(10, 20);
  popup.Popup(10, 20);
  EXPECT_EQ(clicks, 1);
  // The refused choice is recorded as well: the menu did come up, and only the answer to it
  // failed.
  ASSERT_EQ(modal.Requests().size(), 3u);
  const ScriptedRequest& shown = modal.Requests()[0];
  EXPECT_EQ(shown.kind, ScriptedRequest::Kind::Popup);
  EXPECT_EQ(shown.x, 10);
  EXPECT_EQ(shown.y, 20);
  ASSERT_EQ(shown.items.size(), 3u);
  EXPECT_EQ(shown.items[0].caption, "Files on this disk…");
  EXPECT_TRUE(shown.items[1].separator);
  EXPECT_FALSE(shown.items[2].enabled);
  EXPECT_EQ(shown.items[2].hint, "not here");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("cannot be chosen"), std::string::npos) << failures[0];
}

TEST_F(ScriptedModalTest, WhileOpenRunsWhenTheDialogIsAnswered) {
  ScriptedModal modal;
  int state = 0;
  // The callback must run while the request is being answered. Run at queuing time it would find
  // state 0, and the assignment below would then leave 1 instead of 2.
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
