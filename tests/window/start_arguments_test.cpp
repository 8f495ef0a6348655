// Starting with a container on the command line (as a file manager starts the window): it is
// opened as Open opens it, failures included; and the words the command line may hold.
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/window/command_test.h"

namespace window_test {
namespace {

using testing_support::PrintTo;
using namespace testing_support;

// What Open leaves behind: the fields it sets, the list, the menu, the status line and the
// boxes it showed.
struct OpenedState {
  std::string openDir;
  std::string containerFileName;
  std::string containerPath;
  std::vector<std::string> lines;
  int diskCount = 0;
  bool imageMenu = false;
  std::string status;
  std::vector<std::string> boxes;  // caption, text, flags of each
  friend bool operator==(const OpenedState&, const OpenedState&) = default;
};

void PrintTo(const OpenedState& state, std::ostream* os) {
  *os << "{dir " << state.openDir << ", name " << state.containerFileName << ", path "
      << state.containerPath << ", " << state.lines.size() << " lines, count " << state.diskCount
      << ", menu " << state.imageMenu << ", status '" << state.status << "', boxes";
  for (const std::string& box : state.boxes) *os << " [" << box << "]";
  *os << "}";
}

struct StartRow {
  const char* name;
  bool exists;      // a container of two disks is there
  bool asRelative;  // given relative to the current folder
};
const StartRow kStartRows[] = {
    {"Container", true, false},
    {"RelativeName", true, true},
    {"MissingFile", false, false},
    {"MissingRelativeName", false, true},
};

class StartWithContainer : public CommandTest, public ::testing::WithParamInterface<StartRow> {
 protected:
  // Once the listing is complete.
  OpenedState State() const {
    form->WaitForListing();
    OpenedState state{form->OpenDir,
                      form->ContainerFileName,
                      form->ContainerPath,
                      Lines(),
                      form->DiskCount,
                      form->Image1->Enabled(),
                      Status(),
                      {}};
    for (const vcl::ScriptedRequest& box : Boxes()) {
      state.boxes.push_back(box.caption + " | " + box.text + " | " + std::to_string(box.flags));
    }
    return state;
  }

  // The step of the message loop in which a start-up open runs.
  static void RunTheLoopOnce() { vcl::Application->ProcessMessages(); }

  // A fresh window, as though the program had been started anew.
  void Restart() {
    vcl::Application->DestroyForms();
    modal.Clear();
    vcl::Application->CreateForm(Form1);
    form = Form1;
  }
};

// The window started with a path ends as Open ends with the same file chosen in the dialog.
TEST_P(StartWithContainer, EndsAsOpenDoes) {
  const StartRow& row = GetParam();
  const fs::path path = dir / "two disks.vrx";
  if (row.exists)
    WriteBytes(path, Cat({MakeSlot({}, MakeSdosImage("DEMO", 80, 9, true)),
                          MakeSlot({}, MakeFat12Image("NO NAME"))}));
  const fs::path current = fs::current_path();
  fs::current_path(dir.Path());
  if (!row.exists) modal.AnswerMessageBox(vcl::IDOK);
  OpenAtStart(row.asRelative ? u"two disks.vrx" : path.u16string());
  EXPECT_EQ(form->ContainerPath, "") << "opened before the message loop runs";
  RunTheLoopOnce();
  fs::current_path(current);
  const OpenedState started = State();

  Restart();
  modal.AnswerFile(Q(path));
  if (!row.exists) modal.AnswerMessageBox(vcl::IDOK);
  form->Open1->Click();
  const OpenedState opened = State();
  EXPECT_EQ(started, opened);

  // What Open leaves, spelled out.
  EXPECT_EQ(started.containerPath, path.string());
  EXPECT_EQ(started.openDir, FolderText(dir.Path()));
  EXPECT_EQ(started.containerFileName, "two disks.vrx");
  EXPECT_EQ(started.status, "Ready to work my lord  :)");
  EXPECT_EQ(started.lines.size(), row.exists ? 2u : 0u);
  EXPECT_EQ(started.imageMenu, row.exists);
  ASSERT_EQ(started.boxes.size(), row.exists ? 0u : 1u);
  if (!row.exists) {
    EXPECT_EQ(started.boxes[0], U("Chyba načítání VRX | Soubor ") + Q(path) +
                                    U(" se nepodařilo otevřít.  | ") +
                                    std::to_string(vcl::MB_ICONERROR));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, StartWithContainer, ::testing::ValuesIn(kStartRows), RowName());

// A name that Windows-1250 cannot represent is refused with a message, never opened under
// another name.
TEST_F(StartWithContainer, NameOutsideTheCodePageIsRefused) {
  const fs::path path = dir / "\xE6\x97\xA5\xE6\x9C\xAC.vrx";  // two CJK characters
  WriteBytes(path, MakeSlot({}, MakeSdosImage("DEMO", 80, 9, true)));
  modal.AnswerMessageBox(vcl::IDOK);
  OpenAtStart(path.u16string());
  RunTheLoopOnce();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, ProgramTitle());
  EXPECT_TRUE(Has(Boxes()[0].text, "Windows-1250")) << Boxes()[0].text;
  EXPECT_EQ(Boxes()[0].flags, vcl::MB_ICONERROR | vcl::MB_OK);
  EXPECT_EQ(form->ContainerPath, "");
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Status(), "Ready");
}

// ---- the words of the command line

struct EarlyRow {
  const char* name;
  std::vector<const char*> words;  // after the program's name
  EarlyAnswer answer;
};
const EarlyRow kEarlyRows[] = {
    {"Nothing", {}, EarlyAnswer::kNone},
    {"Container", {"disks.vrx"}, EarlyAnswer::kNone},
    {"Help", {"--help"}, EarlyAnswer::kHelp},
    {"ShortHelp", {"-h"}, EarlyAnswer::kHelp},
    {"Version", {"--version"}, EarlyAnswer::kVersion},
    {"FirstWins", {"--version", "--help"}, EarlyAnswer::kVersion},
    {"AfterAContainer", {"disks.vrx", "--help"}, EarlyAnswer::kHelp},
    {"AmongQtOptions", {"-platform", "offscreen", "--version"}, EarlyAnswer::kVersion},
    {"FileNamedLikeAnOption", {"--", "--help"}, EarlyAnswer::kNone},
};

class EarlyAnswers : public ::testing::TestWithParam<EarlyRow> {};

TEST_P(EarlyAnswers, AreFound) {
  std::vector<const char*> argv = {"vrek-tools"};
  argv.insert(argv.end(), GetParam().words.begin(), GetParam().words.end());
  EXPECT_EQ(ReadEarlyAnswer(static_cast<int>(argv.size()), argv.data()), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Words, EarlyAnswers, ::testing::ValuesIn(kEarlyRows), RowName());

struct ContainerRow {
  const char* name;
  std::vector<std::u16string> words;  // after the program's name, once the toolkit took its own
  std::optional<std::u16string> path;
  const char* error;  // the start of the message; empty when none
};
const ContainerRow kContainerRows[] = {
    {"Nothing", {}, std::nullopt, ""},
    {"OnePath", {u"/media/card/disks.vrx"}, u"/media/card/disks.vrx", ""},
    {"NameWithBlanks", {u"my disks.vrx"}, u"my disks.vrx", ""},
    {"DashIsAName", {u"-"}, u"-", ""},
    {"AfterDoubleDash", {u"--", u"--odd.vrx"}, u"--odd.vrx", ""},
    {"UnknownOption", {u"--bogus", u"a.vrx"}, std::nullopt, "'--bogus' is not an option"},
    {"TwoContainers", {u"a.vrx", u"b.vrx"}, std::nullopt, "only one CONTAINER"},
};

class StartContainers : public ::testing::TestWithParam<ContainerRow> {};

TEST_P(StartContainers, AreRead) {
  const ContainerRow& row = GetParam();
  std::vector<std::u16string> words = {u"vrek-tools"};
  words.insert(words.end(), row.words.begin(), row.words.end());
  const StartContainer start = ReadStartContainer(words);
  EXPECT_EQ(start.path, row.path);
  if (std::string_view(row.error).empty()) {
    EXPECT_TRUE(start.error.empty()) << start.error;
  } else {
    EXPECT_TRUE(start.error.starts_with(row.error)) << start.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Words, StartContainers, ::testing::ValuesIn(kContainerRows), RowName());

}  // namespace
}  // namespace window_test
