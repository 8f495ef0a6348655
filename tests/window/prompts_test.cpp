// The position prompt (entered texts, proposals, messages) and the data-loss question (when it
// is asked, its texts, the answers and the status line after each).
#include <optional>
#include <string>
#include <vector>

#include "tests/window/command_test.h"

namespace window_test {
namespace {

using namespace testing_support;
using window_test::PrintTo;

// These tests run the form's handlers with scripted dialog answers: each test queues its answers
// in modal first, makes the call, then checks the recorded requests, the result and the status
// line. The position prompt is tried through direct calls to AskDiskNumber and through a menu
// click, the data-loss question through ConfirmDataLoss. AsHandler tells a call that came back
// from one that ended the command, which is how a conversion error and a declined question show
// themselves. Most checks are table-driven, with one row per case.
const char* const kPromptText = "Input virtual disk number (0 - 4953)";

// ----- AskDiskNumber: what an entered text gives -----

enum class Shown { kNothing, kRangeError, kConversionError };

// One scripted answer to the prompt and its outcome. The message shown decides which checks run,
// so text must be present in a row that expects a conversion error, because the expected message
// quotes it.
struct EnteredCase {
  const char* name;
  std::optional<const char*> text;  // nothing: the prompt is cancelled
  // Rows with a conversion error hold 0 here, but it is never compared: the call does not return
  // in that case.
  int result;                       // when the prompt returns
  Shown shown;
};

// Parsing comes first and the range check second. "-$10" is read as -16 and so gets the range
// message, while 99999999999 does not fit in 32 bits and already fails as a number. A blank is
// accepted before the digits but not after them. "$1F" gives 1 * 16 + 15 = 31. A refused position
// returns 65536, the same value as Cancel, so only the message box tells the two apart.
const EnteredCase kEnteredCases[] = {
    {"Zero", "0", 0, Shown::kNothing},
    {"LastPosition", "4953", 4953, Shown::kNothing},
    {"LeadingBlank", " 12", 12, Shown::kNothing},
    {"DollarHex", "$1F", 31, Shown::kNothing},
    {"ZeroXHex", "0x1f", 31, Shown::kNothing},
    {"UpperXHex", "X1f", 31, Shown::kNothing},
    {"MinusZero", "-0", 0, Shown::kNothing},
    {"PlusSign", "+7", 7, Shown::kNothing},
    {"PastLastPosition", "4954", 65536, Shown::kRangeError},
    {"MinusOne", "-1", 65536, Shown::kRangeError},
    {"TheCancelResult", "65536", 65536, Shown::kRangeError},
    {"NegativeHex", "-$10", 65536, Shown::kRangeError},
    {"TrailingBlank", "12 ", 0, Shown::kConversionError},
    {"Letters", "abc", 0, Shown::kConversionError},
    {"Empty", "", 0, Shown::kConversionError},
    {"TwoSigns", "--1", 0, Shown::kConversionError},
    {"HexMarkOnly", "$", 0, Shown::kConversionError},
    {"Beyond32Bits", "99999999999", 0, Shown::kConversionError},
    {"Cancelled", std::nullopt, 65536, Shown::kNothing},
};

class AskDiskNumberEntered : public CommandTest,
                             public ::testing::WithParamInterface<EnteredCase> {};

// Queues the answer for the prompt and, where a message is expected, an OK for its box, then
// checks the prompt, the box and the way the call ended.
TEST_P(AskDiskNumberEntered, GivesThePositionTheCancelResultOrTheConversionError) {
  const EnteredCase& row = GetParam();
  if (row.text) {
    modal.AnswerInput(U(*row.text));
  } else {
    modal.CancelInput();
  }
  // Both kinds of error show a box with a single OK, so one queued answer serves either.
  if (row.shown != Shown::kNothing) modal.AnswerMessageBox(vcl::IDOK);

  // -2 is neither a position nor the cancel result, so a call that returned without setting the
  // result could not pass for a good one.
  int result = -2;
  const bool returned = AsHandler([&] { result = form->AskDiskNumber("New virtual disk"); });

  ASSERT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Prompts()[0].caption, "New virtual disk");
  EXPECT_EQ(Prompts()[0].text, kPromptText);
  EXPECT_EQ(Prompts()[0].maxLength, 255);
  const std::vector<vcl::ScriptedRequest> boxes = Boxes();
  switch (row.shown) {
    case Shown::kNothing:
      EXPECT_TRUE(boxes.empty());
      break;
    case Shown::kRangeError:
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, U("Povolený rozsah je 0 - 4953"));
      EXPECT_EQ(boxes[0].caption, "Chyba");
      EXPECT_EQ(boxes[0].flags, vcl::MB_ICONERROR);
      break;
    case Shown::kConversionError:
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "'" + U(*row.text) + "' is not a valid integer value.");
      EXPECT_EQ(boxes[0].caption, ProgramTitle());
      EXPECT_EQ(boxes[0].flags, vcl::MB_ICONERROR);
      break;
  }
  if (row.shown == Shown::kConversionError) {
    // The assignment inside the lambda was never reached, so there is no result to compare here.
    EXPECT_FALSE(returned);  // the error ends the command
  } else {
    EXPECT_TRUE(returned);
    EXPECT_EQ(result, row.result);
  }
}

INSTANTIATE_TEST_SUITE_P(Prompt, AskDiskNumberEntered, ::testing::ValuesIn(kEnteredCases),
                         RowName());

// Through a command: a position is used, a refused one acts as Cancel, a conversion error ends
// the command with its running text left on the status line.
class PromptTest : public CommandTest {};

// Three attempts on one container, in an order that matters: the first two must leave the file's
// bytes alone, so the third can still be compared with the bytes read at the start.
TEST_F(PromptTest, AnswersAsACommandSeesThem) {
  const fs::path path = OpenContainer(MakeBlankSlot());
  const Bytes before = testing_support::ReadBytes(path);

  modal.AnswerInput("abc").AnswerMessageBox(vcl::IDOK);
  form->Createnewdisk1->Click();
  // The command was cut short before it could restore the ready text, unlike the refused position
  // below, which lets it finish.
  EXPECT_EQ(Status(), "Create emty virtual disk running....");
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path), before));

  modal.AnswerInput("4954").AnswerMessageBox(vcl::IDOK);
  form->Createnewdisk1->Click();
  EXPECT_EQ(Status(), form->ReadyText);
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path), before));
  // Counted before the accepted attempt, which does change the file.
  EXPECT_EQ(Rewrites(), 0u);

  modal.AnswerInput("$0");
  form->Createnewdisk1->Click();
  // "$0" is position 0, so the blank slot goes in front and the former content follows it
  // unchanged.
  EXPECT_TRUE(SameBytes(testing_support::ReadBytes(path), Cat({MakeBlankSlot(), before})));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Status(), form->ReadyText);
}

// ----- AskDiskNumber: what it proposes -----

struct ProposalCase {
  const char* name;
  int disks;
  int selected;  // -1: no line
  const char* proposed;
};

// Positions count from 0, so the number of lines is the position just past the last one: 12 lines
// propose "12". In a full container of 4954 lines that is 4954, one more than the highest allowed
// position 4953, so accepting the proposal brings up the range message.
const ProposalCase kProposalCases[] = {
    {"NoLineSelected", 12, -1, "12"},
    {"LineFiveSelected", 12, 5, "5"},
    {"FirstLineSelected", 12, 0, "0"},
    {"LastLineSelected", 12, 11, "11"},
    {"FullContainerNoLineSelected", 4'954, -1, "4954"},
};

class AskDiskNumberProposal : public CommandTest,
                              public ::testing::WithParamInterface<ProposalCase> {};

TEST_P(AskDiskNumberProposal, SelectedLineElseTheNumberOfLines) {
  const ProposalCase& row = GetParam();
  SparseContainer(row.disks, {});
  ASSERT_EQ(Lines().size(), static_cast<std::size_t>(row.disks));
  Select(row.selected);
  // Drops whatever was recorded while the container was set up, so the counts below cover this
  // prompt alone.
  modal.Clear();

  // Taken as proposed.
  modal.AnswerInput(row.proposed);
  const bool inRange = std::string(row.proposed) != "4954";
  if (!inRange) modal.AnswerMessageBox(vcl::IDOK);
  int result = -2;
  AsHandler([&] { result = form->AskDiskNumber("Delete virtual disk"); });

  ASSERT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Prompts()[0].value, row.proposed);
  EXPECT_EQ(Prompts()[0].caption, "Delete virtual disk");
  EXPECT_EQ(result, inRange ? std::stoi(row.proposed) : 65536);
  EXPECT_EQ(Boxes().size(), inRange ? 0u : 1u);
  EXPECT_EQ(Selected(), row.selected);  // the prompt changes nothing
}

INSTANTIATE_TEST_SUITE_P(Prompt, AskDiskNumberProposal, ::testing::ValuesIn(kProposalCases),
                         RowName());

// ----- ConfirmDataLoss -----

// Eight virtual disks; the list shows which ones hold something recognised.
class ConfirmTest : public CommandTest {
 protected:
  // Builds slots 1, 2, 4 and 7 as recognised disks and leaves 0, 3, 5 and 6 unknown. The expected
  // questions in the case table depend on this layout, so moving a slot means revising the rows.
  void SetUp() override {
    CommandTest::SetUp();
    // A recognised disk whose label differs from the unknown-disk text in case only.
    const Bytes nearlyUnknown = MakeSlot(MakeSlotHeader("< Unknown disk - need format? > ", '0'),
                                         MakeSdosImage("NEAR", 80, 9, true));
    // A recognised disk whose label is the unknown-disk text itself: its line carries the text,
    // and it is asked about all the same.
    const Bytes labelledUnknown = MakeSlot(MakeSlotHeader("< unknown disk - need format? > ", '0'),
                                           MakeSdosImage("LABEL", 80, 9, true));
    SparseContainer(8,
                    {{1, nearlyUnknown},
                     {2, MakeSlot(MakeStampedHeader("DEMO"), MakeSdosImage("DEMO", 80, 9, true))},
                     {4, labelledUnknown},
                     {7, MakeSlot({}, MakeFat12Image("NO NAME"))}});
    ASSERT_EQ(Lines().size(), 8u);
    modal.Clear();
  }

  // Fills only the drop list with made-up paths; no files are created. The number of lines is what
  // sets the length of a batch.
  void DropFiles(int count) {
    for (int i = 0; i < count; ++i) form->ListBox3->Items->Add("/drop/" + std::to_string(i));
  }
};

TEST_F(ConfirmTest, TheListShowsWhatIsRecognised) {
  const std::string unknown = "< unknown disk - need format? > ";
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const bool carriesText =
        Lines()[static_cast<std::size_t>(i)].find(unknown) != std::string::npos;
    EXPECT_EQ(carriesText, i == 0 || i == 3 || i == 4 || i == 5 || i == 6);
  }
}

// A call to ConfirmDataLoss with the question it should raise. clearStatus makes a difference only
// when the question is declined.
struct ConfirmCase {
  const char* name;
  int position;
  TConfirmForm form;
  int dropped;                          // lines of the drop list
  std::optional<const char*> question;  // nothing: not asked
  int answer;                           // when asked
  bool clearStatus;
};

const char* const kSingleTwo =
    "Tato volba způsobí odstranění virtuální diskety 2. Opravdu chcete tuto operaci provést?";
const char* const kSingleOne =
    "Tato volba způsobí odstranění virtuální diskety 1. Opravdu chcete tuto operaci provést?";
const char* const kBatchThreeFromFive =
    "Tato volba způsobí odstranění virtuálních disket (počet: 3) od čísla 5. Opravdu chcete tuto "
    "operaci provést?";
const char* const kBatchOneFromTwo =
    "Tato volba způsobí odstranění virtuálních disket (počet: 1) od čísla 2. Opravdu chcete tuto "
    "operaci provést?";
const char* const kBatchTwoFromSeven =
    "Tato volba způsobí odstranění virtuálních disket (počet: 2) od čísla 7. Opravdu chcete tuto "
    "operaci provést?";

// A single operation looks at its own position and ignores the drop list: position 6 with three
// dropped files raises no question though 7 is recognised. A batch covers as many positions as
// there are dropped files: 5 with three covers 5, 6 and 7 and asks because of 7, while 5 with two
// stops at 6 and does not. Positions past the eight lines hold nothing to lose, yet the question
// still gives the full count, as in 7 with two.
const ConfirmCase kConfirmCases[] = {
    {"SingleYes", 2, cfSingle, 0, kSingleTwo, vcl::IDYES, false},
    {"SingleYesClearing", 2, cfSingle, 0, kSingleTwo, vcl::IDYES, true},
    {"SingleNo", 2, cfSingle, 0, kSingleTwo, vcl::IDNO, false},
    {"SingleNoClearing", 2, cfSingle, 0, kSingleTwo, vcl::IDNO, true},
    {"SingleCancel", 2, cfSingle, 0, kSingleTwo, vcl::IDCANCEL, false},
    {"SingleCancelClearing", 2, cfSingle, 0, kSingleTwo, vcl::IDCANCEL, true},
    {"SingleLabelDiffersInCase", 1, cfSingle, 0, kSingleOne, vcl::IDNO, true},
    {"SingleFat12", 7, cfSingle, 3,
     "Tato volba způsobí odstranění virtuální diskety 7. Opravdu "
     "chcete tuto operaci provést?",
     vcl::IDYES, false},
    {"SingleUnknownDisk", 3, cfSingle, 0, std::nullopt, 0, true},
    // A label cannot make a disk unknown: its kind decides.
    {"SingleLabelIsTheUnknownText", 4, cfSingle, 0,
     "Tato volba způsobí odstranění virtuální diskety 4. Opravdu chcete tuto operaci provést?",
     vcl::IDNO, true},
    {"SingleUnknownNextToRecognised", 6, cfSingle, 3, std::nullopt, 0, true},
    {"SingleAtTheNumberOfLines", 8, cfSingle, 0, std::nullopt, 0, true},
    {"SingleBeyondTheLines", 4953, cfSingle, 0, std::nullopt, 0, true},
    {"BatchOnlyTheLastLineRecognised", 5, cfBatch, 3, kBatchThreeFromFive, vcl::IDYES, true},
    {"BatchNoOnlyTheLastLineRecognised", 5, cfBatch, 3, kBatchThreeFromFive, vcl::IDNO, true},
    {"BatchCancelNotClearing", 5, cfBatch, 3, kBatchThreeFromFive, vcl::IDCANCEL, false},
    {"BatchOneFile", 2, cfBatch, 1, kBatchOneFromTwo, vcl::IDNO, true},
    {"BatchRunningPastTheLines", 7, cfBatch, 2, kBatchTwoFromSeven, vcl::IDYES, true},
    {"BatchAllUnknown", 5, cfBatch, 2, std::nullopt, 0, true},
    {"BatchUnknownThenUnknownText", 3, cfBatch, 2,
     "Tato volba způsobí odstranění virtuálních disket (počet: 2) od čísla 3. Opravdu chcete tuto "
     "operaci provést?",
     vcl::IDYES, true},
    {"BatchRecognisedOnlyBeforeIt", 3, cfBatch, 1, std::nullopt, 0, true},
    {"BatchAtTheNumberOfLines", 8, cfBatch, 4, std::nullopt, 0, true},
};

class ConfirmDataLoss : public ConfirmTest, public ::testing::WithParamInterface<ConfirmCase> {};

// Compares the list and status line with their state before the call, so a question that altered
// either on its own would be noticed.
TEST_P(ConfirmDataLoss, AsksWhereARecognisedDiskIsAtStake) {
  const ConfirmCase& row = GetParam();
  DropFiles(row.dropped);
  const std::vector<std::string> lines = Lines();
  form->StatusBar1->SetSimpleText("Import D80 running...");
  if (row.question) modal.AnswerMessageBox(row.answer);

  const bool goesOn =
      AsHandler([&] { form->ConfirmDataLoss(row.position, row.form, row.clearStatus); });

  // No and Cancel count alike: both end the command, and only Yes lets it go on.
  const bool declined = row.question && row.answer != vcl::IDYES;
  if (row.question) {
    ASSERT_EQ(modal.Requests().size(), 1u);  // the question, and nothing after it
    EXPECT_EQ(modal.Last().text, U(*row.question));
    EXPECT_EQ(modal.Last().caption, U("Ztráta dat!"));
    EXPECT_EQ(modal.Last().flags, vcl::MB_ICONWARNING | vcl::MB_YESNOCANCEL);
  } else {
    EXPECT_TRUE(modal.Requests().empty());
  }
  EXPECT_EQ(goesOn, !declined);
  // The text is emptied only if the question was declined and clearing was asked for; otherwise
  // the running text stays, also after Yes.
  EXPECT_EQ(Status(), declined && row.clearStatus ? "" : "Import D80 running...");
  EXPECT_EQ(Lines(), lines);
}

INSTANTIATE_TEST_SUITE_P(Question, ConfirmDataLoss, ::testing::ValuesIn(kConfirmCases), RowName());

}  // namespace
}  // namespace window_test
