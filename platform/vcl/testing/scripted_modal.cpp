// Scripted answers for window tests: records the requests, answers from the queue, fails loudly.
#include "platform/vcl/testing/scripted_modal.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vcl {
namespace {

// Stands in for the real dialogs while a ScriptedModal lives. Each request override copies what it
// was asked into a ScriptedRequest, appends that to requests_ and then calls Take, which hands
// over the front of answers_ if its kind fits. The record has to be appended first, because Take
// describes requests_.back() in its failure messages. Progress dialogs bypass answers_: they take
// an optional limit from progressCancels_ and keep writing to their record as they run. Failures
// of the script go through Fail, to the handler that was set or to GoogleTest, and the request is
// then answered as cancelled.
const char* KindName(ScriptedRequest::Kind kind) {
  switch (kind) {
    case ScriptedRequest::Kind::MessageBox:
      return "message box";
    case ScriptedRequest::Kind::Input:
      return "input prompt";
    case ScriptedRequest::Kind::FileDialog:
      return "file dialog";
    case ScriptedRequest::Kind::Progress:
      return "progress";
    case ScriptedRequest::Kind::Popup:
      return "popup menu";
    case ScriptedRequest::Kind::Choice:
      return "question";
  }
  return "?";
}

// Empty parts are left out: a message box with caption Delete and text Sure? reads message box
// "Delete": "Sure?". For a file dialog, folder wins over save.
std::string Describe(const ScriptedRequest& request) {
  std::string text = KindName(request.kind);
  if (!request.caption.empty()) text += " \"" + request.caption + "\"";
  if (!request.text.empty()) text += ": \"" + request.text + "\"";
  if (request.kind == ScriptedRequest::Kind::FileDialog) {
    text += request.folder ? " (folder" : request.save ? " (save" : " (open";
    text += ", proposed \"" + request.fileName + "\")";
  }
  if (request.kind == ScriptedRequest::Kind::Popup) {
    for (const ScriptedRequest::Item& item : request.items) text += " [" + item.caption + "]";
  }
  for (const std::string& button : request.buttons) text += " [" + button + "]";
  return text;
}

}  // namespace

// Holds a reference to the modal and a place in its requests_, so the modal must outlive the
// session and Clear must not be called while the session is in use.
class ScriptedModal::Progress : public ProgressSession {
 public:
  Progress(ScriptedModal& modal, std::size_t index, std::optional<int> cancelAfter)
      : modal_(modal), index_(index), cancelAfter_(cancelAfter) {}

  bool Update(std::uint64_t done, std::uint64_t total) override {
    ScriptedRequest& record = modal_.requests_.at(index_);
    ++record.updates;
    record.lastDone = done;
    record.lastTotal = total;
    // The count is raised before the comparison: with a limit of 2, updates 1 and 2 return true
    // and the third (3 > 2) is cancelled. A limit of 0 cancels the first. Once set, cancelled
    // stays set.
    if (cancelAfter_ && record.updates > *cancelAfter_) record.cancelled = true;
    return !record.cancelled;
  }

 private:
  ScriptedModal& modal_;
  std::size_t index_;  // the record, by place: the vector may grow meanwhile
  std::optional<int> cancelAfter_;
};

ScriptedModal::ScriptedModal() {
  SetModal(this);
}

ScriptedModal::~ScriptedModal() {
  // Uninstalled before the leftovers are reported, so that a dialog opened from the failure
  // handler no longer comes to this object.
  SetModal(nullptr);
  if (Pending() != 0) {
    std::string message = std::to_string(Pending()) + " scripted answer(s) never used:";
    for (const Answer& answer : answers_) message += std::string(" ") + KindName(answer.kind);
    // One word stands for however many limits are left, while the number counts each: two inputs
    // and two limits give 4, "input prompt input prompt progress".
    if (!progressCancels_.empty()) message += " progress";
    Fail(message);
  }
}

ScriptedModal& ScriptedModal::Queue(Answer answer) {
  // All kinds but progress share this one queue, so the order matters between kinds as well as
  // within one.
  answers_.push_back(std::move(answer));
  return *this;
}

ScriptedModal& ScriptedModal::AnswerMessageBox(int id, WhileOpen whileOpen) {
  return Queue({Kind::MessageBox, id, std::nullopt, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::AnswerInput(const std::string& text, WhileOpen whileOpen) {
  // An empty text is still an answer: the caller gets an empty string, not the missing value that
  // means cancelled.
  return Queue({Kind::Input, IDOK, text, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::CancelInput(WhileOpen whileOpen) {
  // The missing text is what cancels; InputQuery never reads the id.
  return Queue({Kind::Input, IDCANCEL, std::nullopt, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::AnswerFile(const std::string& path, WhileOpen whileOpen) {
  return Queue({Kind::FileDialog, IDOK, path, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::CancelFile(WhileOpen whileOpen) {
  return Queue({Kind::FileDialog, IDCANCEL, std::nullopt, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::ChoosePopupItem(int index, WhileOpen whileOpen) {
  // The index counts every item of the request, separators and disabled ones included.
  return Queue({Kind::Popup, index, std::nullopt, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::LeavePopup(WhileOpen whileOpen) {
  return Queue({Kind::Popup, -1, std::nullopt, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::ChooseButton(int index, WhileOpen whileOpen) {
  return Queue({Kind::Choice, index, std::nullopt, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::CloseChoice(WhileOpen whileOpen) {
  return Queue({Kind::Choice, -1, std::nullopt, std::move(whileOpen)});
}

ScriptedModal& ScriptedModal::CancelProgressAfter(int updates) {
  // Kept apart from answers_, so a limit is matched to the next progress dialog whatever other
  // dialogs come before it.
  progressCancels_.push_back(updates);
  return *this;
}

ScriptedModal& ScriptedModal::AcknowledgeOkBoxes(bool on) {
  acknowledgeOkBoxes_ = on;
  return *this;
}

void ScriptedModal::SetFailureHandler(FailureHandler handler) {
  onFailure_ = std::move(handler);
}

std::vector<ScriptedRequest> ScriptedModal::RequestsOf(Kind kind) const {
  std::vector<ScriptedRequest> result;
  for (const ScriptedRequest& request : requests_) {
    if (request.kind == kind) result.push_back(request);
  }
  return result;
}

const ScriptedRequest& ScriptedModal::Last() const {
  if (requests_.empty()) {
    Fail("no modal request was made");
    // Fail returns normally, and there is no record to refer to, so only an exception can end the
    // call.
    throw std::logic_error("ScriptedModal::Last() without a request");
  }
  // The reference points into the vector: the next request or Clear may invalidate it.
  return requests_.back();
}

void ScriptedModal::Clear() {
  // The failure handler and the AcknowledgeOkBoxes setting stay as they were.
  requests_.clear();
  answers_.clear();
  progressCancels_.clear();
}

std::optional<ScriptedModal::Answer> ScriptedModal::Take(Kind kind) {
  const std::string asked = Describe(requests_.back());
  if (answers_.empty()) {
    Fail("unexpected " + asked + ": no answer queued; answered as cancelled");
    return std::nullopt;
  }
  // An answer of the wrong kind stays at the front, so a later request of its kind can still use
  // it; if none comes, the destructor reports it.
  if (answers_.front().kind != kind) {
    Fail("unexpected " + asked + ": the next queued answer is for a " +
         KindName(answers_.front().kind) + "; answered as cancelled");
    return std::nullopt;
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  // Called after the answer has left the queue, so that a dialog opened from the callback takes
  // the next answer and not this one again.
  if (answer.whileOpen) answer.whileOpen();
  return answer;
}

void ScriptedModal::Fail(const std::string& message) const {
  if (onFailure_) {
    onFailure_(message);
  } else {
    ADD_FAILURE() << "ScriptedModal: " << message;
  }
}

int ScriptedModal::MessageBox(const MessageBoxRequest& request) {
  ScriptedRequest record;
  record.kind = Kind::MessageBox;
  record.parent = DialogParent();
  record.caption = WideToUtf8(request.caption);
  record.text = WideToUtf8(request.text);
  record.flags = request.flags;
  requests_.push_back(record);
  // The low four bits hold the set of buttons and the icon lies above them, so an OK box with an
  // icon matches too. The queue is not touched: an answer queued for such a box would stay for the
  // next request.
  if (acknowledgeOkBoxes_ && (request.flags & 0xF) == MB_OK) return IDOK;
  const std::optional<Answer> answer = Take(Kind::MessageBox);
  return answer ? answer->id : IDCANCEL;
}

namespace {

// Keeps a missing text (cancelled) apart from an empty one.
std::optional<WideString> Typed(const std::optional<std::string>& utf8) {
  if (!utf8) return std::nullopt;
  return Utf8ToWide(*utf8);
}

}  // namespace

std::optional<WideString> ScriptedModal::InputQuery(const InputRequest& request) {
  ScriptedRequest record;
  record.kind = Kind::Input;
  record.parent = DialogParent();
  record.caption = WideToUtf8(request.caption);
  record.text = WideToUtf8(request.prompt);
  record.value = WideToUtf8(request.value);
  record.maxLength = request.maxLength;
  requests_.push_back(record);
  const std::optional<Answer> answer = Take(Kind::Input);
  return answer ? Typed(answer->text) : std::nullopt;
}

std::optional<WideString> ScriptedModal::FileDialog(const FileDialogRequest& request) {
  ScriptedRequest record;
  record.kind = Kind::FileDialog;
  record.parent = DialogParent();
  record.save = request.save;
  record.folder = request.folder;
  record.title = WideToUtf8(request.title);
  record.initialDir = WideToUtf8(request.initialDir);
  record.fileName = WideToUtf8(request.fileName);
  record.filters = request.filters;
  record.defaultSuffix = WideToUtf8(request.defaultSuffix);
  record.fileMustExist = request.fileMustExist;
  record.overwritePrompt = request.overwritePrompt;
  record.showHidden = request.showHidden;
  requests_.push_back(record);
  const std::optional<Answer> answer = Take(Kind::FileDialog);
  return answer ? Typed(answer->text) : std::nullopt;
}

// A disabled item cannot be chosen: the script that chooses one fails, and the menu is left.
std::optional<int> ScriptedModal::PopupMenu(const PopupRequest& request) {
  ScriptedRequest record;
  record.kind = Kind::Popup;
  record.x = request.x;
  record.y = request.y;
  for (const PopupItem& item : request.items) {
    record.items.push_back({WideToUtf8(item.caption), item.separator, item.enabled, item.checked,
                            WideToUtf8(item.hint), item.shortcut});
  }
  requests_.push_back(record);
  const std::optional<Answer> answer = Take(Kind::Popup);
  // Negative ids are dealt with before the cast below, which would turn -1 into a huge index.
  if (!answer || answer->id < 0) return std::nullopt;
  const auto index = static_cast<std::size_t>(answer->id);
  if (index >= record.items.size() || !record.items[index].enabled ||
      record.items[index].separator) {
    // Describes the local record, since requests_.back() may be another request by now if the
    // callback opened a dialog.
    Fail("popup item " + std::to_string(answer->id) + " cannot be chosen in " + Describe(record));
    return std::nullopt;
  }
  return answer->id;
}

std::optional<int> ScriptedModal::Choose(const ChoiceRequest& request) {
  ScriptedRequest record;
  record.kind = Kind::Choice;
  record.parent = DialogParent();
  record.caption = WideToUtf8(request.caption);
  record.text = WideToUtf8(request.text);
  record.flags = request.flags;
  for (const WideString& button : request.buttons) record.buttons.push_back(WideToUtf8(button));
  requests_.push_back(record);
  const std::optional<Answer> answer = Take(Kind::Choice);
  if (!answer || answer->id < 0) return std::nullopt;
  // With three buttons 0 to 2 can be clicked; 3 fails and counts as closing the question.
  if (static_cast<std::size_t>(answer->id) >= record.buttons.size()) {
    Fail("button " + std::to_string(answer->id) + " is not in " + Describe(record));
    return std::nullopt;
  }
  return answer->id;
}

std::unique_ptr<ProgressSession> ScriptedModal::BeginProgress(const WideString& title,
                                                              const WideString& label) {
  ScriptedRequest record;
  record.kind = Kind::Progress;
  record.parent = DialogParent();
  record.caption = WideToUtf8(title);
  record.text = WideToUtf8(label);
  requests_.push_back(record);
  std::optional<int> cancelAfter;
  if (!progressCancels_.empty()) {
    cancelAfter = progressCancels_.front();
    progressCancels_.pop_front();
  }
  // Nothing is appended between the record above and this line, so the last place is this dialog's
  // own.
  return std::make_unique<Progress>(*this, requests_.size() - 1, cancelAfter);
}

}  // namespace vcl
