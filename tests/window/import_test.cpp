// The menu import and the rewrite switch: where the image lands, when the question is asked,
// what a declined, cancelled or failed import leaves, the status line, the remembered folder and
// name, refused nested input, and the round trip through export.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vcl/stdctrls.h"
#include "tests/support/fat_tools.h"
#include "tests/support/same_bytes.h"
#include "tests/window/import_fixture.h"

namespace import_testing {
namespace {

using Kind = vcl::ScriptedRequest::Kind;
using namespace testing_support;

constexpr int kImage = -1;  // in a slot order: the imported image

// A B C D (C recognised or not) and the image NEW, in a folder of its own.
class MenuImport : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    image = SdosImage("NEW", 80, 9);
    imagePath = WriteImage("images/new.d80", image);
    imported = ImportedSlot(image, "NEW");
  }

  void OpenABCD(bool unknownC = false) {
    OpenDisks({RecognisedDisk(0), RecognisedDisk(1), unknownC ? UnknownDisk(2) : RecognisedDisk(2),
               RecognisedDisk(3)});
  }

  // The container made of the input's virtual disks and the imported image, in `order`.
  Bytes Expected(const std::vector<int>& order) const {
    Bytes out;
    for (int i : order) Append(out, i == kImage ? imported : Slot(i));
    return out;
  }

  // Nothing written, nothing left behind.
  void ExpectContainerUnchanged() const {
    EXPECT_TRUE(SameContainer(ContainerNow(), input));
    EXPECT_FALSE(fs::exists(container.string() + ".new"));
    EXPECT_EQ(Rewrites(), 0u);
  }

  Bytes image;
  Bytes imported;
  fs::path imagePath;
};

// ----- Where the image lands, and whether the question comes first -----

struct Placement {
  const char* name;
  bool rewrite;
  bool unknownC;
  const char* position;
  bool asked;
  std::vector<int> order;  // the input's disks by index, kImage for the imported one
  int selected;
};

class MenuImportPlacement : public MenuImport, public ::testing::WithParamInterface<Placement> {};

TEST_P(MenuImportPlacement, PutsTheImageThereAndSelectsItsLine) {
  const Placement& c = GetParam();
  OpenABCD(c.unknownC);
  if (c.rewrite) form->Imoprtrewrite1->Click();
  ASSERT_EQ(form->Imoprtrewrite1->Checked(), c.rewrite);
  modal.AnswerInput(c.position, [this] { EXPECT_EQ(Status(), "Import D80 running..."); });
  if (c.asked) modal.AnswerMessageBox(vcl::IDYES);
  modal.AnswerFile(Q(imagePath));

  form->MenuImportD80->Click();

  std::vector<Kind> kinds = {Kind::Input};
  if (c.asked) kinds.push_back(Kind::MessageBox);
  kinds.insert(kinds.end(), {Kind::FileDialog, Kind::Progress});
  ASSERT_EQ(KindsOf(modal.Requests()), kinds);
  EXPECT_EQ(modal.Requests()[0].caption, "Import D80 to position x");
  EXPECT_EQ(modal.Requests()[0].text, "Input virtual disk number (0 - 4953)");
  if (c.asked) {
    const std::string question = std::string("Tato volba způsobí odstranění virtuální diskety ") +
                                 c.position + ". Opravdu chcete tuto operaci provést?";
    ExpectLossQuestion(modal.Requests()[1], question.c_str());
  }
  const Bytes expected = Expected(c.order);
  EXPECT_TRUE(SameContainer(ContainerNow(), expected));
  EXPECT_FALSE(fs::exists(container.string() + ".new"));
  EXPECT_EQ(Lines().size(), c.order.size());
  EXPECT_EQ(form->ListBox1->ItemIndex(), c.selected);
  EXPECT_EQ(Status(), kReady);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, MenuImportPlacement,
    ::testing::Values(
        Placement{"InsertBetweenBAndC", false, false, "2", false, {0, 1, kImage, 2, 3}, 2},
        Placement{"InsertAtTheFront", false, false, "0", false, {kImage, 0, 1, 2, 3}, 0},
        Placement{"InsertAtTheEnd", false, false, "4", false, {0, 1, 2, 3, kImage}, 4},
        Placement{"InsertBeyondTheEnd", false, false, "9", false, {0, 1, 2, 3, kImage}, -1},
        Placement{"RewriteRecognisedC", true, false, "2", true, {0, 1, kImage, 3}, 2},
        Placement{"RewriteTheLastDisk", true, false, "3", true, {0, 1, 2, kImage}, 3},
        Placement{"RewriteUnknownCUnasked", true, true, "2", false, {0, 1, kImage, 3}, 2},
        Placement{"RewritePastTheLinesAppends", true, false, "4", false, {0, 1, 2, 3, kImage}, 4},
        Placement{"RewriteBeyondAppends", true, false, "9", false, {0, 1, 2, 3, kImage}, -1}),
    [](const auto& row) { return std::string(row.param.name); });

// ----- Declined, cancelled and failed imports change nothing -----

TEST_F(MenuImport, DeclinedQuestionEmptiesTheStatusLineAndAsksForNoFile) {
  OpenABCD();
  form->Imoprtrewrite1->Click();
  for (const int answer : {vcl::IDNO, vcl::IDCANCEL}) {
    SCOPED_TRACE(answer);
    modal.Clear();
    modal.AnswerInput("2").AnswerMessageBox(answer);

    form->MenuImportD80->Click();

    EXPECT_EQ(KindsOf(modal.Requests()), (std::vector<Kind>{Kind::Input, Kind::MessageBox}));
    EXPECT_EQ(Status(), "");
    ExpectContainerUnchanged();
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_EQ(form->ListBox1->ItemIndex(), -1);
  }
}

TEST_F(MenuImport, CancelledFileDialogChangesNothing) {
  OpenABCD();
  form->ListBox1->SetItemIndex(1);
  for (const bool rewrite : {false, true}) {
    SCOPED_TRACE(rewrite ? "rewrite, after a confirmed question" : "insert");
    if (rewrite) form->Imoprtrewrite1->Click();
    modal.Clear();
    modal.AnswerInput("2");
    if (rewrite) modal.AnswerMessageBox(vcl::IDYES);
    modal.CancelFile();

    form->MenuImportD80->Click();

    EXPECT_EQ(modal.Requests().front().value, "1");  // the selected line is proposed
    ExpectContainerUnchanged();
    EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
    EXPECT_EQ(Status(), kReady);
  }
}

TEST_F(MenuImport, CancelledPromptEndsWithTheReadyText) {
  OpenABCD();
  modal.CancelInput();
  form->MenuImportD80->Click();
  EXPECT_EQ(KindsOf(modal.Requests()), std::vector<Kind>{Kind::Input});
  ExpectContainerUnchanged();
  EXPECT_EQ(Status(), kReady);
}

// A folder chosen in the dialog, a file removed between the dialog and the read, and a file
// whose read fails (/proc/self/mem opens as a regular file; reading its address 0 fails).
TEST_F(MenuImport, ImageThatCannotBeReadIsNamedAndNothingIsWritten) {
  enum class Fault { kFolder, kRemoved, kReadError };
  struct Case {
    const char* name;
    bool rewrite;
    Fault fault;
  };
  for (const Case& c : {Case{"folder, insert", false, Fault::kFolder},
                        Case{"removed, rewrite", true, Fault::kRemoved},
                        Case{"read error, insert", false, Fault::kReadError}}) {
    SCOPED_TRACE(c.name);
    OpenABCD();
    if (form->Imoprtrewrite1->Checked() != c.rewrite) form->Imoprtrewrite1->Click();
    fs::path path = dir / (std::string(c.name) + " č.d80");
    if (c.fault == Fault::kFolder) fs::create_directory(path);
    if (c.fault == Fault::kRemoved) WriteBytes(path, image);
    if (c.fault == Fault::kReadError) path = "/proc/self/mem";
    modal.AnswerInput("1");
    if (c.rewrite) modal.AnswerMessageBox(vcl::IDYES);
    modal.AnswerFile(Q(path), [&] {
      if (c.fault == Fault::kRemoved) fs::remove(path);
    });
    modal.AcknowledgeOkBoxes();

    form->MenuImportD80->Click();

    ExpectContainerUnchanged();
    // One box names the file: the reader's own for a failed read, else the import's report.
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), (c.rewrite ? 1u : 0u) + 1u);
    if (c.fault == Fault::kReadError) {
      EXPECT_EQ(boxes.back().text, U("Soubor /proc/self/mem se nepodařilo přečíst. "));
    }
    const vcl::ScriptedRequest& report = modal.Requests().back();
    EXPECT_EQ(report.kind, Kind::MessageBox);
    EXPECT_EQ(report.caption, U("Chyba načítání D80"));
    EXPECT_EQ(report.flags & 0xF0, vcl::MB_ICONERROR);
    EXPECT_TRUE(Has(report.text, Q(path))) << report.text;
    EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
    EXPECT_EQ(Status(), kReady);
    modal.AcknowledgeOkBoxes(false);
  }
}

// An image longer than a disk area goes in as its first 866,304 bytes, and a note after the
// import says how many bytes of which file were left out; one that fits says nothing.
TEST_F(MenuImport, ImageLongerThanADiskAreaIsTakenInPartAndSaysHowMuch) {
  struct Case {
    const char* name;
    std::size_t size;
    const char* leftOut;  // nullptr: no note
  };
  for (const Case& c :
       {Case{"ExactlyADiskArea", vrx::kDataSize, nullptr},
        Case{"OneByteLonger", vrx::kDataSize + 1, "1"}, Case{"Floppy1440K", 1'474'560, "608256"}}) {
    SCOPED_TRACE(c.name);
    OpenABCD();
    const Bytes file = Cat({image, Pattern(c.size - image.size(), 9)});
    const fs::path path = WriteImage(std::string(c.name) + ".img", file);
    modal.AnswerInput("1").AnswerFile(Q(path));
    if (c.leftOut) modal.AnswerMessageBox(vcl::IDOK);

    form->MenuImportD80->Click();

    EXPECT_TRUE(SameContainer(
        ContainerNow(), Cat({Slot(0), ImportedSlot(Slice(file, 0, vrx::kDataSize), "NEW"), Slot(1),
                             Slot(2), Slot(3)})));
    ASSERT_EQ(Boxes().size(), c.leftOut ? 1u : 0u);
    if (c.leftOut) {
      EXPECT_EQ(Boxes()[0].caption, "Import D80");
      EXPECT_EQ(Boxes()[0].flags & 0xF0, vcl::MB_ICONWARNING);
      EXPECT_EQ(Boxes()[0].text, U("Soubor ") + Q(path) +
                                     U(" je delší než virtuální disketa: importováno bylo jen "
                                       "prvních 866304 bajtů. Počet vynechaných bajtů: ") +
                                     c.leftOut + ". ");
      // Told once the image is in: after its rewrite.
      EXPECT_EQ(modal.Requests().back().kind, Kind::MessageBox);
    }
    EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
    EXPECT_EQ(Status(), kReady);
  }
}

TEST_F(MenuImport, AnImageFromAPipeIsImported) {
  OpenABCD();
  const PipeWriter pipe(dir / "unpacked.d80", image);
  modal.AnswerInput("2").AnswerFile(Q(pipe.Path()));

  form->MenuImportD80->Click();

  EXPECT_TRUE(SameContainer(ContainerNow(), Expected({0, 1, kImage, 2, 3})));
  EXPECT_TRUE(Boxes().empty());
}

// A name chosen in the dialog that Windows-1250 cannot write: named as it is, nothing imported,
// and the command ends as any other, on the idle text.
TEST_F(MenuImport, ChosenNameWindows1250CannotWriteIsNamedAndTheCommandEnds) {
  OpenABCD();
  const fs::path foreign = WriteImage("日本.d80", image);
  modal.AnswerInput("1").AnswerFile(Q(foreign)).AnswerMessageBox(vcl::IDOK);

  form->MenuImportD80->Click();

  ExpectContainerUnchanged();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, U("Chyba načítání D80"));
  EXPECT_EQ(Boxes()[0].flags & 0xF0, vcl::MB_ICONERROR);
  EXPECT_EQ(Boxes()[0].text,
            U("Tyto soubory nelze použít, protože jejich názvy obsahují znaky, které nelze zapsat "
              "ve Windows-1250:\n") +
                Q(foreign));
  EXPECT_EQ(Status(), kReady);
  EXPECT_EQ(form->ImportFileName, "");  // nothing was taken from it
}

// ----- The status line and the remembered folder and name -----

TEST_F(MenuImport, ShowsTheFileBeingReadAndLetsMessagesThroughBeforeTheRead) {
  OpenABCD();
  const fs::path path = WriteImage("Obrázky disket/hra č. 1.d80", image);
  const Bytes later = SdosImage("LATER", 40, 9);
  std::string statusThen;
  vcl::TMainThreadQueue queue;
  modal.AnswerInput("1").AnswerFile(Q(path), [&] {
    // Runs where the import lets pending messages through once the dialog has closed.
    queue.Post([&] {
      statusThen = Status();
      WriteBytes(path, later);  // what the file holds from now on is what gets read
    });
  });

  form->MenuImportD80->Click();

  EXPECT_EQ(statusThen, "Reading " + Cp1250Path(path) + "...");
  EXPECT_TRUE(SameContainer(
      ContainerNow(), Cat({Slot(0), ImportedSlot(later, "LATER"), Slot(1), Slot(2), Slot(3)})));
  EXPECT_EQ(Status(), kReady);
}

TEST_F(MenuImport, RemembersTheFolderAndNameOfTheLastImportedFile) {
  OpenABCD();
  const fs::path first = WriteImage("Obrázky disket/hra č. 1.d80", image);
  const fs::path second = WriteImage("jiné/hra 2.d80", SdosImage("HRA2", 40, 9));
  const fs::path dropped = WriteImage("dropped/x.d80", SdosImage("X", 40, 9));
  const auto folderOf = [](const fs::path& path) { return FolderText(path.parent_path()); };

  modal.AnswerInput("0").AnswerFile(Q(first));
  form->MenuImportD80->Click();
  modal.AnswerInput("0");
  ASSERT_TRUE(DropFiles({dropped}));  // a drop remembers nothing
  modal.AnswerInput("0").AnswerFile(Q(second));
  form->MenuImportD80->Click();
  modal.AnswerInput("0").CancelFile();
  form->MenuImportD80->Click();

  const auto dialogs = modal.RequestsOf(Kind::FileDialog);
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_FALSE(dialogs[0].save);
  EXPECT_EQ(dialogs[0].initialDir, FolderText(ProgramFile().parent_path()));
  EXPECT_EQ(dialogs[0].fileName, "");
  EXPECT_EQ(dialogs[1].initialDir, folderOf(first));
  EXPECT_EQ(dialogs[1].fileName, U("hra č. 1.d80"));
  EXPECT_EQ(dialogs[2].initialDir, folderOf(second));
  EXPECT_EQ(dialogs[2].fileName, U("hra 2.d80"));
  EXPECT_EQ(form->ImportDir, Cp1250Path(second.parent_path() / ""));
  EXPECT_EQ(form->ImportFileName, "hra 2.d80");
}

TEST_F(MenuImport, TheSwitchTogglesOnEachClickAndLeavesTheStatusLineAlone) {
  OpenABCD();
  form->StatusBar1->SetSimpleText("unchanged");
  for (const bool expected : {true, false, true, false}) {
    form->Imoprtrewrite1->Click();
    EXPECT_EQ(form->Imoprtrewrite1->Checked(), expected);
    EXPECT_EQ(Status(), "unchanged");
  }
  EXPECT_TRUE(modal.Requests().empty());
}

// ----- Nested input -----

TEST_F(MenuImport, InputWhileTheImportLetsMessagesThroughIsRefused) {
  OpenABCD();
  const fs::path other = WriteImage("other.d80", SdosImage("OTHER", 40, 9));
  bool ran = false;
  vcl::TMainThreadQueue later;
  modal.AnswerInput("1").AnswerFile(Q(imagePath), [&] {
    later.Post([&] {
      ran = true;
      // Each of these would ask for a position or flip the mode if it ran nested.
      form->MenuImportD80->Click();
      form->Createnewdisk1->Click();
      form->Deletedisk2->Click();
      form->Imoprtrewrite1->Click();
      EXPECT_TRUE(DropFiles({other}));
    });
  });

  form->MenuImportD80->Click();

  EXPECT_TRUE(ran);
  EXPECT_EQ(KindsOf(modal.Requests()),
            (std::vector<Kind>{Kind::Input, Kind::FileDialog, Kind::Progress}));
  EXPECT_FALSE(form->Imoprtrewrite1->Checked());
  EXPECT_TRUE(DropList().empty());
  EXPECT_TRUE(SameContainer(ContainerNow(), Expected({0, kImage, 1, 2, 3})));
  EXPECT_EQ(Status(), kReady);

  // Once the import has ended, the window takes commands again.
  modal.Clear();
  modal.CancelInput();
  form->MenuImportD80->Click();
  EXPECT_EQ(KindsOf(modal.Requests()), std::vector<Kind>{Kind::Input});
}

// ----- Import, then export, gives back the image -----

TEST_F(MenuImport, RoundTripThroughExportGivesBackTheImage) {
  struct Case {
    const char* name;
    const char* visibleName;  // the disk name the stamp takes from boot bytes 192-201
    std::string line;         // the imported disk's list line at position 1
  };
  const std::string sdosLine =
      "      1  ROUND       ROUND                             80x09  [0]   ";
  const std::string fatLine = "      1  NO NAME   " + std::string(34, ' ') + "  80x09  [0]  FAT12";
  for (const Case& c : {Case{"sdos", "ROUND", sdosLine}, Case{"fat12", "", fatLine}}) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / (std::string(c.name) + ".img");
    if (std::string(c.name) == "sdos") {
      WriteBytes(path, SdosImage("ROUND", 80, 9));
    } else {
      const fs::path mkfs = testing_support::FindMkfsFat();
      if (mkfs.empty()) GTEST_SKIP() << testing_support::MissingFatTools();
      const std::string command =
          "'" + mkfs.string() + "' -C -F 12 -n 'NO NAME' '" + path.string() + "' 720 >/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const Bytes original = ReadBytes(path);
    ASSERT_EQ(original.size(), 737'280u);
    OpenABCD();
    const fs::path exported = dir / (std::string(c.name) + ".export.d80");
    modal.AnswerInput("1").AnswerFile(Q(path));
    form->MenuImportD80->Click();
    modal.AnswerInput("1").AnswerFile(Q(exported));
    form->ExportD4080file1->Click();

    EXPECT_TRUE(SameContainer(ContainerNow(), Cat({Slot(0), ImportedSlot(original, c.visibleName),
                                                   Slot(1), Slot(2), Slot(3)})));
    ASSERT_EQ(Lines().size(), 5u);
    EXPECT_EQ(Lines()[1], c.line);
    EXPECT_TRUE(SameBytes(ReadBytes(exported), original));
  }
}

}  // namespace
}  // namespace import_testing
