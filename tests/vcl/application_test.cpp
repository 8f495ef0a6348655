// The application object: the exception handler, one command at a time, forms and the loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/cp1250.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/testing/scripted_modal.h"
#include "platform/vcl/testing/user_input.h"

namespace vcl {
namespace {

// The literal is also the caption expected of the error boxes further down, so the title and those
// checks must change together.
TEST(Application, TitleIsTheProgramNameWithoutExtension) {
  EXPECT_EQ(Application->Title(), "test_vcl");
}

struct PeriodCase {
  const char* name;
  AnsiString message;
  AnsiString shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const PeriodCase& c, std::ostream* os) {
  *os << c.name;
}

class ShowExceptionTest : public ::testing::TestWithParam<PeriodCase> {};

// The last byte decides: one above '.' (0x2E) gets a period, any other leaves the text alone. So
// '/' (0x2F) turns "a/" into "a/.", while ')' (0x29) and '.' itself add nothing, and an empty
// message has no last byte to compare.
TEST_P(ShowExceptionTest, PeriodOnlyAfterACharacterAboveThePeriod) {
  ScriptedModal modal;
  // Queued before the call, because a box that finds no answer waiting is reported as a failure.
  modal.AnswerMessageBox(IDOK);
  Application->ShowException(Exception(GetParam().message));
  ASSERT_EQ(modal.Requests().size(), 1u);
  const ScriptedRequest& box = modal.Last();
  // The message goes in as Windows-1250 bytes and the request is recorded in UTF-8, so the
  // expected text is converted before the comparison.
  EXPECT_EQ(box.text, text::Cp1250ToUtf8(GetParam().shown));
  EXPECT_EQ(box.caption, "test_vcl");
  EXPECT_EQ(box.flags, MB_ICONERROR | MB_OK);
}

// The row's name becomes part of the test's name, so it must be unique here and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    LastCharacter, ShowExceptionTest,
    ::testing::Values(PeriodCase{"Exclamation", "Chyba!", "Chyba!"},
                      PeriodCase{"Period", "Konec.", "Konec."},
                      PeriodCase{"ClosingParenthesis", "(a)", "(a)"},
                      PeriodCase{"Letter", "abc", "abc."}, PeriodCase{"Digit", "1", "1."},
                      PeriodCase{"SlashJustAbove", "a/", "a/."}, PeriodCase{"Empty", "", ""},
                      // 0xE8 as a signed char is negative: the rule compares unsigned bytes.
                      PeriodCase{"CzechLetter", text::Cp1250("Chyba č"), text::Cp1250("Chyba č.")}),
    [](const ::testing::TestParamInfo<PeriodCase>& row) { return row.param.name; });

TEST(HandleMessage, AbortEndsTheHandlerWithoutAWord) {
  ScriptedModal modal;  // any box would fail: none is queued
  bool after = false;
  Application->HandleMessage([&] {
    Abort();
    after = true;
  });
  EXPECT_FALSE(after);
  EXPECT_TRUE(modal.Requests().empty());
}

TEST(HandleMessage, ExceptionsAreShownAndTheNextCommandRuns) {
  struct Case {
    std::function<void()> raise;
    std::string shown;
  };
  // One row for each kind of throw: the library's own exception, a standard one, and a value that
  // is no exception object. The first two end in letters and so gain a period; the int carries no
  // text, so its box is empty.
  const std::vector<Case> cases = {
      {[] { throw EConvertError("'x' is not a valid integer value"); },
       "'x' is not a valid integer value."},
      {[] { throw std::runtime_error("disk full"); }, "disk full."},
      {[] { throw 42; }, ""},
  };
  for (const Case& c : cases) {
    // A new answerer for each row, so the count of one request below covers this row alone.
    ScriptedModal modal;
    modal.AnswerMessageBox(IDOK);
    Application->HandleMessage(c.raise);
    ASSERT_EQ(modal.Requests().size(), 1u);
    EXPECT_EQ(modal.Last().text, c.shown);
    EXPECT_EQ(modal.Last().caption, "test_vcl");
    EXPECT_EQ(modal.Last().flags, MB_ICONERROR | MB_OK);
    // The busy mark must be cleared on the way out of a throw too, or the next command would be
    // refused.
    EXPECT_FALSE(Application->Busy());
  }
  bool ran = false;
  Application->HandleMessage([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(HandleMessage, NoCommandNestsInsideAnother) {
  std::vector<std::string> trace;
  Application->HandleMessage([&] {
    trace.push_back("outer");
    EXPECT_TRUE(Application->Busy());
    // The inner command is dropped, not put off: "inner" is missing from the trace even after the
    // outer command has ended.
    Application->HandleMessage([&] { trace.push_back("inner"); });
    trace.push_back("outer end");
  });
  EXPECT_EQ(trace, (std::vector<std::string>{"outer", "outer end"}));
  EXPECT_FALSE(Application->Busy());
}

TEST(Application, MessageBoxConvertsTheTexts) {
  ScriptedModal modal;
  modal.AnswerMessageBox(IDNO);
  const int answer =
      Application->MessageBox(text::Cp1250("Opravdu chcete tuto operaci provést?"),
                              text::Cp1250("Ztráta dat!"), MB_ICONWARNING | MB_YESNOCANCEL);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(modal.Last().text, "Opravdu chcete tuto operaci provést?");
  EXPECT_EQ(modal.Last().caption, "Ztráta dat!");
}

// Records its life in a shared trace.
std::vector<std::string>* lifeTrace = nullptr;

class TracedForm : public TForm {
 public:
  // The handlers write through lifeTrace without a check, so it must point at a trace before a
  // form is created and until the last is destroyed.
  TracedForm() {
    index_ = count_++;
    OnCreate = [this](TObject*) { lifeTrace->push_back("create " + std::to_string(index_)); };
    OnDestroy = [this](TObject*) { lifeTrace->push_back("destroy " + std::to_string(index_)); };
    SetClientSize(300, 200);
  }

 private:
  // Counts on through the whole process, so the numbers 0 and 1 expected below need these to be
  // the first two forms of this class.
  static inline int count_ = 0;
  int index_;
};

TEST(Application, RunShowsTheMainFormCentredUntilItIsClosed) {
  std::vector<std::string> trace;
  lifeTrace = &trace;
  TracedForm* first = nullptr;
  TracedForm* second = nullptr;
  Application->CreateForm(first);
  Application->CreateForm(second);
  ASSERT_EQ(Application->MainForm(), first);
  first->SetPosition(poDesktopCenter);

  TRect shownAt;
  // Starts as true so that the check for false can pass only if the posted step really ran.
  bool secondShown = true;
  TMainThreadQueue loop;
  // Posted before Run, which returns only once the main form is closed. The bounds and visibility
  // are copied here because both forms are destroyed by the time Run is back.
  loop.Post([&] {
    shownAt = first->BoundsRect();
    secondShown = second->Visible();
    trace.push_back("closing");
    first->Close();
  });
  Application->Run();

  EXPECT_EQ(trace, (std::vector<std::string>{"create 0", "create 1", "closing", "destroy 1",
                                             "destroy 0"}));
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_FALSE(secondShown);
  const TRect screen = testing::WorkArea();
  const auto centre = [](const TRect& r) {
    return TPoint{r.Left + r.Width() / 2, r.Top + r.Height() / 2};
  };
  // The offsets across and down are added: 1 and 1 pass, 2 and 1 do not. The slack covers halves
  // lost in integer division, as a width of 301 gives 150.
  EXPECT_LE(std::abs(centre(shownAt).X - centre(screen).X) +
                std::abs(centre(shownAt).Y - centre(screen).Y),
            2);
  lifeTrace = nullptr;
}

}  // namespace
}  // namespace vcl
