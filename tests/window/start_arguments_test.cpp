// Starting with a container on the command line (as a file manager starts the window): it is
// opened as Open opens it, failures included; and the words the command line may hold.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/qt_translations.h"
#include "tests/window/command_test.h"

namespace window_test {
namespace {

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
  std::vector<QString> boxes;  // caption, text, flags of each
  friend bool operator==(const OpenedState&, const OpenedState&) = default;
};

void PrintTo(const OpenedState& state, std::ostream* os) {
  *os << "{dir " << state.openDir << ", name " << state.containerFileName << ", path "
      << state.containerPath << ", " << state.lines.size() << " lines, count " << state.diskCount
      << ", menu " << state.imageMenu << ", status '" << state.status << "', boxes";
  for (const QString& box : state.boxes) *os << " [" << box.toStdString() << "]";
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
  OpenedState State() const {
    OpenedState state{form->OpenDir,
                      form->ContainerFileName,
                      form->ContainerPath,
                      Lines(),
                      form->DiskCount,
                      form->Image1->Enabled(),
                      Status(),
                      {}};
    for (const vcl::ScriptedRequest& box : Boxes()) {
      state.boxes.push_back(box.caption + " | " + box.text + " | " + QString::number(box.flags));
    }
    return state;
  }

  // The step of the message loop in which a start-up open runs.
  static void RunTheLoopOnce() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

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
    WriteBytes(path, Concat({MakeSlot({}, MakeSdosImage("DEMO", 80, 9, true)),
                             MakeSlot({}, MakeFat12Image("NO NAME"))}));
  const QString current = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Q(dir.Path())));
  if (!row.exists) modal.AnswerMessageBox(vcl::IDOK);
  OpenAtStart(row.asRelative ? "two disks.vrx" : Q(path));
  EXPECT_EQ(form->ContainerPath, "") << "opened before the message loop runs";
  RunTheLoopOnce();
  QDir::setCurrent(current);
  const OpenedState started = State();

  Restart();
  modal.AnswerFile(Q(path));
  if (!row.exists) modal.AnswerMessageBox(vcl::IDOK);
  form->Open1->Click();
  const OpenedState opened = State();
  EXPECT_EQ(started, opened);

  // What Open leaves, spelled out.
  EXPECT_EQ(started.containerPath, path.string());
  EXPECT_EQ(started.openDir, dir.Path().string() + "/");
  EXPECT_EQ(started.containerFileName, "two disks.vrx");
  EXPECT_EQ(started.status, "Ready to work my lord  :)");
  EXPECT_EQ(started.lines.size(), row.exists ? 2u : 0u);
  EXPECT_EQ(started.imageMenu, row.exists);
  ASSERT_EQ(started.boxes.size(), row.exists ? 0u : 1u);
  if (!row.exists) {
    EXPECT_EQ(started.boxes[0], U("Chyba načítání VRX | Soubor ") + Q(path) +
                                    U(" se nepodařilo otevřít.  | ") +
                                    QString::number(vcl::MB_ICONERROR));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, StartWithContainer, ::testing::ValuesIn(kStartRows), RowName());

// A name that Windows-1250 cannot represent is refused with a message, never opened under
// another name.
TEST_F(StartWithContainer, NameOutsideTheCodePageIsRefused) {
  const fs::path path = dir / "\xE6\x97\xA5\xE6\x9C\xAC.vrx";  // two CJK characters
  WriteBytes(path, MakeSlot({}, MakeSdosImage("DEMO", 80, 9, true)));
  modal.AnswerMessageBox(vcl::IDOK);
  OpenAtStart(Q(path));
  RunTheLoopOnce();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, ProgramTitle());
  EXPECT_TRUE(Boxes()[0].text.contains("Windows-1250")) << Boxes()[0].text.toStdString();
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
  QStringList words;  // after the program's name, once Qt has taken its options
  std::optional<QString> path;
  const char* error;  // the start of the message; empty when none
};
const ContainerRow kContainerRows[] = {
    {"Nothing", {}, std::nullopt, ""},
    {"OnePath", {"/media/card/disks.vrx"}, "/media/card/disks.vrx", ""},
    {"NameWithBlanks", {"my disks.vrx"}, "my disks.vrx", ""},
    {"DashIsAName", {"-"}, "-", ""},
    {"AfterDoubleDash", {"--", "--odd.vrx"}, "--odd.vrx", ""},
    {"UnknownOption", {"--bogus", "a.vrx"}, std::nullopt, "'--bogus' is not an option"},
    {"TwoContainers", {"a.vrx", "b.vrx"}, std::nullopt, "only one CONTAINER"},
};

class StartContainers : public ::testing::TestWithParam<ContainerRow> {};

TEST_P(StartContainers, AreRead) {
  const ContainerRow& row = GetParam();
  const StartContainer start = ReadStartContainer(QStringList{"vrek-tools"} + row.words);
  EXPECT_EQ(start.path, row.path);
  if (std::string_view(row.error).empty()) {
    EXPECT_TRUE(start.error.isEmpty()) << start.error.toStdString();
  } else {
    EXPECT_TRUE(start.error.startsWith(row.error)) << start.error.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Words, StartContainers, ::testing::ValuesIn(kContainerRows), RowName());

// ---- Qt's own texts

// The Yes, No and Cancel of the data-loss question, and a file dialog's texts, as Qt shows
// them once the translations for `locale` are installed.
struct QtTexts {
  QString yes;
  QString no;
  QString cancel;
  QString lookIn;  // the open dialog's "Look in:" label
};

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

QtTexts ShownUnder(const QLocale& locale, bool& loaded) {
  QTranslator* translator = InstallQtTranslations(locale);
  loaded = translator != nullptr;
  QMessageBox box(QMessageBox::Warning, "caption", "text",
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QLabel* lookIn = dialog.findChild<QLabel*>("lookInLabel");
  QtTexts texts{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
                box.button(QMessageBox::Cancel)->text(), lookIn ? lookIn->text() : "(none)"};
  if (translator) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  return texts;
}

bool CzechTranslationInstalled() {
  QTranslator probe;
  return probe.load(QLocale(QLocale::Czech, QLocale::Czechia), "qtbase", "_",
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

TEST(QtTranslations, CzechUserGetsCzechButtonsAndDialogs) {
  if (!CzechTranslationInstalled()) {
    GTEST_SKIP() << "Qt's Czech translation (qt6-translations-l10n) is not installed";
  }
  bool loaded = false;
  const QtTexts texts = ShownUnder(QLocale(QLocale::Czech, QLocale::Czechia), loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(texts.yes, U("&Ano"));
  EXPECT_EQ(texts.no, U("&Ne"));
  EXPECT_EQ(texts.cancel, U("Zrušit"));
  EXPECT_EQ(texts.lookIn, U("Hledat v:"));
}

// Qt's texts stay as they are for everyone else, also where Qt has a translation.
TEST(QtTranslations, OtherUsersKeepQtsTexts) {
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                QLocale(QLocale::German, QLocale::Germany),
                                QLocale(QLocale::Slovak, QLocale::Slovakia), QLocale::c()}) {
    SCOPED_TRACE(locale.name().toStdString());
    bool loaded = true;
    const QtTexts texts = ShownUnder(locale, loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(texts.yes, "&Yes");
    EXPECT_EQ(texts.no, "&No");
    EXPECT_EQ(texts.cancel, "Cancel");
    EXPECT_EQ(texts.lookIn, "Look in:");
  }
}

}  // namespace
}  // namespace window_test
