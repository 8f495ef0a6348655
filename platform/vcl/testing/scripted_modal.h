// Scripted answers for window tests: every modal request is recorded and answered from a queue.
//
// Use one per test, as a local or a fixture member; it installs itself in the modal seam for
// its lifetime:
//
//   vcl::ScriptedModal modal;
//   modal.AnswerInput("5").AnswerMessageBox(vcl::IDYES);  // in the order the dialogs come
//   Form1->Deletedisk2->Click();
//   ASSERT_EQ(modal.Requests().size(), 2u);
//   EXPECT_EQ(modal.Requests()[0].value, "12");              // the proposed position
//   EXPECT_EQ(modal.Last().flags, vcl::MB_ICONWARNING | vcl::MB_YESNOCANCEL);
//
// The texts of the record and of the answers are UTF-8, as a test spells them.
//
// Loud by design: a request with no queued answer, or whose next answer is for another kind
// of dialog, fails the test (GoogleTest's ADD_FAILURE unless SetFailureHandler says otherwise)
// and is answered as cancelled, so nothing ever waits. Answers still queued when the
// ScriptedModal is destroyed fail the test too: the code asked less than the test expected.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/modal.h"

namespace vcl {

// One request as the code under test made it. Only the fields of its kind are set.
struct ScriptedRequest {
  enum class Kind { MessageBox, Input, FileDialog, Progress, Popup, Choice };
  Kind kind = Kind::MessageBox;

  std::string caption;  // message box, choice: caption; input: title; progress: title
  std::string text;     // message box, choice: text; input: prompt; progress: label
  int flags = MB_OK;    // message box: icon and buttons (MB_ICONERROR, MB_YESNOCANCEL...)
  std::vector<std::string> buttons;  // choice: its buttons' texts
  std::string value;                 // input: the proposed text
  int maxLength = 0;                 // input

  TForm* parent = nullptr;  // every kind but a popup: the form the dialog would open over

  bool save = false;    // file dialog: a save dialog (else an open dialog)
  bool folder = false;  // file dialog: a folder is chosen
  std::string title;    // file dialog: its own title, when it has one
  std::string initialDir;
  std::string fileName;  // the proposed name
  std::vector<FileFilter> filters;
  std::string defaultSuffix;
  bool fileMustExist = false;
  bool overwritePrompt = false;
  bool showHidden = false;

  struct Item {
    std::string caption;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::string hint;
    TShortCut shortcut = scNone;
  };
  std::vector<Item> items;  // popup: its items as they came up
  int x = 0;                // popup: the screen point
  int y = 0;

  int updates = 0;  // progress: Update calls so far, and the last one's arguments
  std::uint64_t lastDone = 0;
  std::uint64_t lastTotal = 0;
  bool cancelled = false;  // progress: an Update answered "cancelled"
};

class ScriptedModal : public ModalSeam {
 public:
  using Kind = ScriptedRequest::Kind;
  using FailureHandler = std::function<void(const std::string& message)>;
  // Runs when its answer is given, that is while the dialog would be open (to look at the
  // status line at that moment, say).
  using WhileOpen = std::function<void()>;

  ScriptedModal();            // installs itself: Modal() is this from now on
  ~ScriptedModal() override;  // restores the real dialogs; fails on answers never used
  ScriptedModal(const ScriptedModal&) = delete;
  ScriptedModal& operator=(const ScriptedModal&) = delete;

  // Answers, queued in the order in which the dialogs will be shown.
  ScriptedModal& AnswerMessageBox(int id, WhileOpen whileOpen = {});  // IDOK, IDYES, IDNO...
  ScriptedModal& AnswerInput(const std::string& text, WhileOpen whileOpen = {});  // OK with text
  ScriptedModal& CancelInput(WhileOpen whileOpen = {});
  ScriptedModal& AnswerFile(const std::string& path, WhileOpen whileOpen = {});  // chosen path
  ScriptedModal& CancelFile(WhileOpen whileOpen = {});
  // A popup menu: the item at `index` chosen, or the menu left.
  ScriptedModal& ChoosePopupItem(int index, WhileOpen whileOpen = {});
  ScriptedModal& LeavePopup(WhileOpen whileOpen = {});
  // A question of buttons of its own: the button at `index` clicked, or the question closed.
  ScriptedModal& ChooseButton(int index, WhileOpen whileOpen = {});
  ScriptedModal& CloseChoice(WhileOpen whileOpen = {});

  // A progress dialog needs no answer: it runs to its end. This makes the next one cancelled
  // after `updates` Update calls: those return true, every later one false.
  ScriptedModal& CancelProgressAfter(int updates);

  // From now on a message box with only an OK button is answered IDOK without a queued
  // answer (it is still recorded). For tests that only look at the record of error boxes.
  ScriptedModal& AcknowledgeOkBoxes(bool on = true);

  // Where failures go; the default is GoogleTest's ADD_FAILURE.
  void SetFailureHandler(FailureHandler handler);

  const std::vector<ScriptedRequest>& Requests() const { return requests_; }
  std::vector<ScriptedRequest> RequestsOf(Kind kind) const;
  // The latest request; fails (and throws std::logic_error) when there is none.
  const ScriptedRequest& Last() const;
  // Answers queued and not used yet (progress scripts included).
  std::size_t Pending() const { return answers_.size() + progressCancels_.size(); }
  // Forgets the recorded requests and the queued answers.
  void Clear();

  // The seam, as the code under test calls it.
  int MessageBox(const MessageBoxRequest& request) override;
  std::optional<WideString> InputQuery(const InputRequest& request) override;
  std::optional<WideString> FileDialog(const FileDialogRequest& request) override;
  std::optional<int> PopupMenu(const PopupRequest& request) override;
  std::unique_ptr<ProgressSession> BeginProgress(const WideString& title,
                                                 const WideString& label) override;
  std::optional<int> Choose(const ChoiceRequest& request) override;

 private:
  struct Answer {
    Kind kind;
    int id = IDCANCEL;                // a message box's answer, or the popup item chosen (-1: none)
    std::optional<std::string> text;  // input or file: nothing means cancelled
    WhileOpen whileOpen;
  };
  class Progress;

  ScriptedModal& Queue(Answer answer);
  // The next answer when it is for `kind`; otherwise fails and gives nothing.
  std::optional<Answer> Take(Kind kind);
  void Fail(const std::string& message) const;

  std::vector<ScriptedRequest> requests_;
  std::deque<Answer> answers_;
  std::deque<int> progressCancels_;
  bool acknowledgeOkBoxes_ = false;
  FailureHandler onFailure_;
};

}  // namespace vcl
