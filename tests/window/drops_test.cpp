// Files dropped on the window, through real drag and drop events: the drop list, where each file
// lands in insert and rewrite mode, the batch question, unreadable files and the report, the
// end of the positions, a full container, and input refused while the batch runs.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "diskimage/image_reader.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/testing/file_drop.h"
#include "tests/support/same_bytes.h"
#include "tests/window/import_fixture.h"

namespace import_testing {
namespace {

using Kind = vcl::ScriptedRequest::Kind;
using namespace testing_support;

constexpr const char* kRunning = "Import D80 running...";
// In a slot order: the dropped images.
constexpr int kX = -1;
constexpr int kY = -2;
constexpr int kZ = -3;

std::vector<Bytes> RecognisedDisks(int count) {
  std::vector<Bytes> disks;
  for (int i = 0; i < count; ++i) disks.push_back(RecognisedDisk(i));
  return disks;
}

// The images X, Y and Z, and a folder among them where a file cannot be opened.
class DropImport : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    const Bytes xImage = SdosImage("X", 80, 9);
    const Bytes yImage = SdosImage("Y", 40, 9);
    const Bytes zImage = SdosImage("Z", 80, 10);
    x = WriteImage("x.d80", xImage);
    y = WriteImage("y.d80", yImage);
    z = WriteImage("z.d80", zImage);
    sx = ImportedSlot(xImage, "X");
    sy = ImportedSlot(yImage, "Y");
    sz = ImportedSlot(zImage, "Z");
    folder = dir / "not a file.d80";
    fs::create_directory(folder);
  }

  Bytes Expected(const std::vector<int>& order) const {
    Bytes out;
    for (int i : order) Append(out, i == kX ? sx : i == kY ? sy : i == kZ ? sz : Slot(i));
    return out;
  }

  Bytes SlotImage() const { return Bytes(form->DiskBuffer, form->DiskBuffer + vrx::kSlotSize); }

  void SetRewrite(bool rewrite) {
    if (form->Imoprtrewrite1->Checked() != rewrite) form->Imoprtrewrite1->Click();
  }

  fs::path x, y, z, folder;
  Bytes sx, sy, sz;
};

// ----- Three files at position 5 of nine disks -----

// The second of the three files: readable, a folder (cannot be opened), or a file whose read
// fails (/proc/self/mem opens as a regular file, and reading its address 0 fails).
enum class Middle { kReadable, kFolder, kReadError };

struct Batch {
  const char* name;
  bool rewrite;
  Middle middle;
  std::vector<int> order;
};

class DropBatch : public DropImport, public ::testing::WithParamInterface<Batch> {};

TEST_P(DropBatch, ImportsInDropOrderFromTheEnteredPosition) {
  const Batch& c = GetParam();
  OpenDisks(RecognisedDisks(9));
  SetRewrite(c.rewrite);
  const fs::path middle = c.middle == Middle::kReadable ? y
                          : c.middle == Middle::kFolder ? folder
                                                        : fs::path("/proc/self/mem");
  modal.AnswerInput("5", [this] { EXPECT_EQ(Status(), kRunning); });
  if (c.rewrite) modal.AnswerMessageBox(vcl::IDYES);
  modal.AcknowledgeOkBoxes();

  ASSERT_TRUE(DropFiles({x, middle, z}));

  EXPECT_EQ(DropList(), (std::vector<std::string>{x.string(), middle.string(), z.string()}));
  // In order: the prompt, the question, one rewrite for the whole batch, and one report after
  // it naming the file that could not be read, once.
  std::vector<Kind> kinds = {Kind::Input};
  if (c.rewrite) kinds.push_back(Kind::MessageBox);
  kinds.push_back(Kind::Progress);
  if (c.middle != Middle::kReadable) kinds.push_back(Kind::MessageBox);
  const auto& requests = modal.Requests();
  ASSERT_EQ(KindsOf(requests), kinds);
  EXPECT_EQ(requests[0].caption, "Import D80 to position x");
  EXPECT_EQ(requests[0].value, "9");
  if (c.rewrite) {
    ExpectLossQuestion(requests[1],
                       "Tato volba způsobí odstranění virtuálních disket (počet: 3) od čísla 5. "
                       "Opravdu chcete tuto operaci provést?");
  }
  for (const auto& rewrite : modal.RequestsOf(Kind::Progress)) {
    EXPECT_EQ(rewrite.caption, "Writing disks.vrx");
  }
  if (c.middle != Middle::kReadable) {
    const vcl::ScriptedRequest& report = requests.back();
    EXPECT_EQ(report.caption, U("Chyba načítání D80"));
    EXPECT_EQ(report.flags & 0xF0, vcl::MB_ICONERROR);
    EXPECT_EQ(report.text, U("Tyto soubory se nepodařilo načíst:\n") + Q(middle));
  }
  EXPECT_TRUE(SameContainer(ContainerNow(), Expected(c.order)));
  EXPECT_EQ(Lines().size(), c.order.size());
  // As the file-by-file sequence leaves them: the last position selected, the last image read
  // in the slot image.
  EXPECT_EQ(form->ListBox1->ItemIndex(), 7);
  EXPECT_TRUE(SameBytes(SlotImage(), sz));
  EXPECT_EQ(Status(), kReady);
}

INSTANTIATE_TEST_SUITE_P(
    ThreeFilesAtFive, DropBatch,
    ::testing::Values(
        Batch{"Insert", false, Middle::kReadable, {0, 1, 2, 3, 4, kX, kY, kZ, 5, 6, 7, 8}},
        Batch{"Rewrite", true, Middle::kReadable, {0, 1, 2, 3, 4, kX, kY, kZ, 8}},
        // The disk that stood at 5 ends up between the first and the third file.
        Batch{"InsertMiddleFolder", false, Middle::kFolder, {0, 1, 2, 3, 4, kX, 5, kZ, 6, 7, 8}},
        Batch{"RewriteMiddleFolder", true, Middle::kFolder, {0, 1, 2, 3, 4, kX, 6, kZ, 8}},
        Batch{"InsertMiddleReadError",
              false,
              Middle::kReadError,
              {0, 1, 2, 3, 4, kX, 5, kZ, 6, 7, 8}}),
    [](const auto& row) { return std::string(row.param.name); });

// ----- Where the batch reaches past the list -----

TEST_F(DropImport, BeyondTheLastDiskAppendsInDropOrder) {
  struct Case {
    const char* name;
    bool rewrite;
    const char* position;
    bool asked;
    std::vector<int> order;
    int selected;
  };
  for (const Case& c : {Case{"insert at 7", false, "7", false, {0, 1, 2, kX, kY, kZ}, -1},
                        Case{"rewrite at 7", true, "7", false, {0, 1, 2, kX, kY, kZ}, -1},
                        Case{"rewrite at 3", true, "3", false, {0, 1, 2, kX, kY, kZ}, 5},
                        // The first overwrites the last disk, the other two are appended.
                        Case{"rewrite at 2", true, "2", true, {0, 1, kX, kY, kZ}, 4}}) {
    SCOPED_TRACE(c.name);
    OpenDisks(RecognisedDisks(3));
    SetRewrite(c.rewrite);
    modal.AnswerInput(c.position);
    if (c.asked) modal.AnswerMessageBox(vcl::IDYES);

    ASSERT_TRUE(DropFiles({x, y, z}));

    EXPECT_EQ(Boxes().size(), c.asked ? 1u : 0u);
    EXPECT_TRUE(SameContainer(ContainerNow(), Expected(c.order)));
    EXPECT_EQ(form->ListBox1->ItemIndex(), c.selected);
    EXPECT_EQ(Status(), kReady);
  }
}

// ----- The batch question -----

TEST_F(DropImport, QuestionIsAskedWhenAnyOverwrittenDiskIsRecognised) {
  struct Case {
    const char* name;
    std::vector<bool> recognised;  // the container's disks
    bool asked;
  };
  const bool R = true;
  const bool u = false;
  for (const Case& c : {
           Case{"at 5 only", {R, R, R, R, R, R, u, u, R}, true},
           Case{"behind 5 only", {R, R, R, R, R, u, u, R, R}, true},
           Case{"none of 5 to 7", {R, R, R, R, R, u, u, u, R}, false},
           Case{"none, list ends at 6", {R, R, R, R, R, u, u}, false},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> disks;
    for (std::size_t i = 0; i < c.recognised.size(); ++i) {
      const int index = static_cast<int>(i);
      disks.push_back(c.recognised[i] ? RecognisedDisk(index) : UnknownDisk(index));
    }
    OpenDisks(disks);
    SetRewrite(true);
    modal.AnswerInput("5");
    if (c.asked) modal.AnswerMessageBox(vcl::IDYES);

    ASSERT_TRUE(DropFiles({x, y, z}));

    ASSERT_EQ(Boxes().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      ExpectLossQuestion(Boxes()[0],
                         "Tato volba způsobí odstranění virtuálních disket (počet: 3) od čísla 5. "
                         "Opravdu chcete tuto operaci provést?");
    }
    std::vector<int> order = {0, 1, 2, 3, 4, kX, kY, kZ};
    for (int i = 8; i < static_cast<int>(disks.size()); ++i) order.push_back(i);
    EXPECT_TRUE(SameContainer(ContainerNow(), Expected(order)));
  }
}

TEST_F(DropImport, QuestionForOneFileNamesTheCountOne) {
  OpenDisks(RecognisedDisks(3));
  SetRewrite(true);
  modal.AnswerInput("1").AnswerMessageBox(vcl::IDYES);

  ASSERT_TRUE(DropFiles({x}));

  ASSERT_EQ(Boxes().size(), 1u);
  ExpectLossQuestion(Boxes()[0],
                     "Tato volba způsobí odstranění virtuálních disket (počet: 1) od čísla 1. "
                     "Opravdu chcete tuto operaci provést?");
  EXPECT_TRUE(SameContainer(ContainerNow(), Expected({0, kX, 2})));
  EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
}

TEST_F(DropImport, DeclinedQuestionOrCancelledPromptImportsNothing) {
  struct Case {
    const char* name;
    int answer;  // 0: the prompt is cancelled
    const char* status;
  };
  OpenDisks(RecognisedDisks(3));
  SetRewrite(true);
  for (const Case& c : {Case{"No", vcl::IDNO, ""}, Case{"Cancel", vcl::IDCANCEL, ""},
                        Case{"prompt cancelled", 0, kReady}}) {
    SCOPED_TRACE(c.name);
    modal.Clear();
    if (c.answer == 0) {
      modal.CancelInput();
    } else {
      modal.AnswerInput("0").AnswerMessageBox(c.answer);
    }

    ASSERT_TRUE(DropFiles({x, y}));

    EXPECT_EQ(Rewrites(), 0u);
    EXPECT_EQ(Status(), c.status);
    EXPECT_TRUE(SameContainer(ContainerNow(), input));
    EXPECT_FALSE(fs::exists(container.string() + ".new"));
    EXPECT_EQ(DropList().size(), 2u);
  }
}

// ----- Before any container, and the end of the positions -----

TEST_F(DropImport, BeforeAnyContainerOnlyTheNamesAreKept) {
  ASSERT_TRUE(DropFiles({z, x, y}));

  EXPECT_TRUE(modal.Requests().empty());
  EXPECT_EQ(DropList(), (std::vector<std::string>{z.string(), x.string(), y.string()}));
  EXPECT_EQ(Status(), kReady);
  EXPECT_TRUE(Lines().empty());
}

// Positions past the last one lie past the end as well: the whole drop is appended, as a drop
// past the end is.
TEST_F(DropImport, BatchPastTheLastPositionIsAppendedWhole) {
  OpenDisks(RecognisedDisks(3));
  modal.AnswerInput("4952");

  ASSERT_TRUE(DropFiles({x, y, z}));

  EXPECT_TRUE(SameContainer(ContainerNow(), Expected({0, 1, 2, kX, kY, kZ})));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Status(), kReady);
}

TEST_F(DropImport, FullContainerRefusesTheBatchAndChangesNothing) {
  const fs::path full = dir / "full.vrx";
  MakeSparseFile(full, vrx::kMaxContainerSize);
  const fs::file_time_type written = fs::last_write_time(full);
  modal.AnswerFile(Q(full));
  form->Open1->Click();
  form->WaitForListing();
  ASSERT_EQ(Lines().size(), static_cast<std::size_t>(vrx::kMaxDisks));
  modal.Clear();
  modal.AnswerInput("0").AcknowledgeOkBoxes();

  ASSERT_TRUE(DropFiles({x, y}));

  EXPECT_EQ(fs::file_size(full), vrx::kMaxContainerSize);
  EXPECT_FALSE(fs::exists(full.string() + ".new"));
  EXPECT_EQ(fs::last_write_time(full), written);
#ifndef _WIN32
  struct stat blocks {};
  ASSERT_EQ(::stat(full.c_str(), &blocks), 0);
  EXPECT_EQ(blocks.st_blocks, 0);  // still the untouched sparse file: nothing was written
#endif
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, U("Chyba ukládání VRX"));
  EXPECT_EQ(boxes[1].caption, U("Chyba načítání D80"));
  EXPECT_TRUE(Has(boxes[1].text, Q(x)) && Has(boxes[1].text, Q(y))) << boxes[1].text;
  EXPECT_EQ(Status(), kReady);
}

// ----- Names as the shell gives them -----

TEST_F(DropImport, WholePathsWithSpacesAndCzechLettersAndOnlyLocalFiles) {
  const Bytes czechImage = SdosImage("CZ", 40, 9);
  const Bytes longImage = SdosImage("LONG", 80, 9);
  const fs::path czech = WriteImage("Obrázky disket/Hra č. 1 (ěščřžýáíé).d80", czechImage);
  const fs::path longPath = WriteImage(std::string(100, 'a') + "/" + std::string(100, 'b') + "/" +
                                           std::string(60, 'c') + "/long image name.d80",
                                       longImage);
  ASSERT_GT(longPath.string().size(), 259u);
  OpenDisks(RecognisedDisks(3));
  modal.AnswerInput("1");

  ASSERT_TRUE(Drop({czech, longPath}, {"https://example.com/remote.d80"}));

  EXPECT_EQ(DropList(), (std::vector<std::string>{Cp1250Path(czech), longPath.string()}));
  EXPECT_TRUE(
      SameContainer(ContainerNow(), Cat({Slot(0), ImportedSlot(czechImage, "CZ"),
                                         ImportedSlot(longImage, "LONG"), Slot(1), Slot(2)})));
  EXPECT_TRUE(Boxes().empty());
}

// A name Windows-1250 cannot write is skipped (it takes no position), the others are imported,
// and the report names it as it is.
TEST_F(DropImport, ANameWindows1250CannotWriteIsSkippedAndNamedAsItIs) {
  const fs::path foreign = WriteImage("日本.d80", SdosImage("JP", 40, 9));
  const std::string heading =
      U("Tyto soubory nelze použít, protože jejich názvy obsahují znaky, které nelze zapsat ve "
        "Windows-1250:\n");
  OpenDisks(RecognisedDisks(3));
  modal.AnswerInput("1").AcknowledgeOkBoxes();

  ASSERT_TRUE(DropFiles({x, foreign, z}));

  EXPECT_EQ(DropList(), (std::vector<std::string>{x.string(), z.string()}));
  EXPECT_TRUE(SameContainer(ContainerNow(), Expected({0, kX, kZ, 1, 2})));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, U("Chyba načítání D80"));
  EXPECT_EQ(Boxes()[0].flags & 0xF0, vcl::MB_ICONERROR);
  EXPECT_EQ(Boxes()[0].text, heading + Q(foreign));
  EXPECT_EQ(Status(), kReady);

  // A drop of such names only: nothing to ask, the report alone.
  modal.Clear();
  modal.AcknowledgeOkBoxes();
  ASSERT_TRUE(DropFiles({foreign}));
  ASSERT_EQ(KindsOf(modal.Requests()), std::vector<Kind>{Kind::MessageBox});
  EXPECT_EQ(Boxes()[0].text, heading + Q(foreign));
  EXPECT_EQ(Status(), kReady);
}

// Cancel in the progress dialog stops the batch: said as a cancel, not as files unread.
TEST_F(DropImport, BatchCancelledInItsProgressIsReportedAsACancel) {
  OpenDisks(RecognisedDisks(3));
  modal.AnswerInput("1").CancelProgressAfter(0).AcknowledgeOkBoxes();

  ASSERT_TRUE(DropFiles({x, y, z}));

  EXPECT_EQ(Rewrites(), 1u);
  EXPECT_TRUE(SameContainer(ContainerNow(), input));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Import D80");
  EXPECT_EQ(Boxes()[0].flags & 0xF0, vcl::MB_ICONWARNING);
  EXPECT_EQ(Boxes()[0].text, U("Import byl zrušen. Tyto soubory nebyly importovány:\n") + Q(x) +
                                 "\n" + Q(y) + "\n" + Q(z));
  EXPECT_EQ(Status(), kReady);
}

// The one pass fails (a folder stands at the copy's name): the batch lands not at all, and the
// report says that none of its files was imported.
TEST_F(DropImport, FailedPassImportsNothingAndSaysSo) {
  OpenDisks(RecognisedDisks(3));
  fs::create_directory(container.string() + ".new");
  modal.AnswerInput("1").AcknowledgeOkBoxes();

  ASSERT_TRUE(DropFiles({x, folder, z}));

  EXPECT_EQ(Rewrites(), 1u);
  EXPECT_TRUE(SameContainer(ContainerNow(), input));
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, U("Chyba ukládání VRX"));
  EXPECT_EQ(boxes[1].text, U("Tyto soubory se nepodařilo načíst:\n") + Q(folder) +
                               U("\n\nTyto soubory nebyly importovány:\n") + Q(x) + "\n" + Q(z));
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Status(), kReady);
}

// Images longer than a disk area go in as their first 866,304 bytes, and the report after the
// batch says of each how much was left out; images that fit say nothing.
TEST_F(DropImport, LongImagesAreTakenInPartAndTheReportSaysHowMuch) {
  const Bytes floppy = Cat({SdosImage("PC", 80, 9), Pattern(1'474'560 - 737'280, 5)});
  const fs::path big = WriteImage("floppy 1440 č.img", floppy);
  OpenDisks(RecognisedDisks(2));
  modal.AnswerInput("1").AcknowledgeOkBoxes();

  // A stream with no length, longer than the bytes that are counted.
  const PipeWriter stream(dir / "stream",
                          Bytes(vrx::kDataSize + diskimage::kCountedTailLimit + (2 << 20), 0));

  ASSERT_TRUE(DropFiles({x, big, stream.Path()}));

  EXPECT_TRUE(SameContainer(
      ContainerNow(),
      Cat({Slot(0), sx, ImportedSlot(Slice(floppy, 0, vrx::kDataSize), "PC"),
           MakeSlot(MakeStampedHeader(std::string(10, ' ')), Bytes(vrx::kDataSize, 0)), Slot(1)})));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Import D80");
  EXPECT_EQ(Boxes()[0].flags & 0xF0, vcl::MB_ICONWARNING);
  const std::string cut =
      U(" je delší než virtuální disketa: importováno bylo jen prvních 866304 "
        "bajtů. Počet vynechaných bajtů: ");
  EXPECT_EQ(Boxes()[0].text, U("Soubor ") + Q(big) + cut + "608256. \n\nSoubor " +
                                 Q(stream.Path()) + cut + U("více než 67108864. "));
}

// A named pipe that a program fills (an image unpacked on the fly) is read like a file.
TEST_F(DropImport, AnImageFromAPipeIsImported) {
  const Bytes image = SdosImage("PIPED", 40, 9);
  const PipeWriter pipe(dir / "unpacked.d80", image);
  OpenDisks(RecognisedDisks(2));
  modal.AnswerInput("1");

  ASSERT_TRUE(DropFiles({pipe.Path()}));

  EXPECT_TRUE(SameContainer(ContainerNow(), Cat({Slot(0), ImportedSlot(image, "PIPED"), Slot(1)})));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DropImport, DropOfOnlyRemoteUrlsDoesNothing) {
  OpenDisks(RecognisedDisks(1));
  EXPECT_FALSE(Drop({}, {"https://example.com/remote.d80"}));
  EXPECT_TRUE(modal.Requests().empty());
  EXPECT_TRUE(DropList().empty());
}

// ----- Nested input -----

TEST_F(DropImport, InputBetweenTheFilesOfABatchIsRefused) {
  OpenDisks(RecognisedDisks(3));
  const fs::path other = WriteImage("other.d80", SdosImage("OTHER", 40, 9));
  int selectedThen = -2;
  vcl::TMainThreadQueue later;
  modal.AnswerInput("1", [&] {
    later.Post([&] {
      selectedThen = form->ListBox1->ItemIndex();
      // A nested drop would refill the drop list that the batch reads before every file.
      EXPECT_TRUE(DropFiles({other}));
      form->MenuImportD80->Click();
      form->Deletedisk2->Click();
      form->Imoprtrewrite1->Click();
    });
  });

  ASSERT_TRUE(DropFiles({x, y, z}));

  EXPECT_EQ(selectedThen, 1);              // after the first file
  EXPECT_EQ(modal.Requests().size(), 2u);  // the prompt and the one rewrite
  EXPECT_EQ(DropList(), (std::vector<std::string>{x.string(), y.string(), z.string()}));
  EXPECT_FALSE(form->Imoprtrewrite1->Checked());
  EXPECT_TRUE(SameContainer(ContainerNow(), Expected({0, kX, kY, kZ, 1, 2})));
  EXPECT_EQ(Status(), kReady);
}

// While files are dragged over the list, the line under the pointer is marked and the selection
// stays; the drop's prompt proposes what it always does.
TEST_F(DropImport, LineUnderTheDragIsMarkedAndTheSelectionStays) {
  OpenDisks(RecognisedDisks(5));
  ShowAndActivate();
  form->ListBox1->SetItemIndex(1);
  ASSERT_TRUE(vcl::testing::DragFilesOverLine(*form, *form->ListBox1, 3, {x}));
  EXPECT_EQ(form->ListBox1->DropLine(), 3);
  EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
  ASSERT_TRUE(vcl::testing::DragFilesOverLine(*form, *form->ListBox1, 2, {x}));
  EXPECT_EQ(form->ListBox1->DropLine(), 2);
  vcl::testing::LeaveDrag(*form);
  EXPECT_EQ(form->ListBox1->DropLine(), -1);
  EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
}

// The panel counts the files of a batch and names those imported that are no disk image; the
// report box stays as it always was.
TEST_F(DropImport, PanelCountsTheBatchAndNamesFilesWithNoDiskSignature) {
  OpenDisks(RecognisedDisks(2));
  const fs::path text = WriteImage("readme.txt", Bytes(300, 'a'));
  const fs::path empty = WriteImage("empty.img", {});
  modal.AnswerInput("2").AcknowledgeOkBoxes();
  ASSERT_TRUE(DropFiles({x, text, empty, dir / "missing.d80"}));
  EXPECT_EQ(vcl::WideToUtf8(form->StatusBar1->PanelText()),
            "3 of 4 files imported; no disk signature: readme.txt, empty.img \u2014 5 disks, "
            "4,949 free slots");
  ASSERT_EQ(Boxes().size(), 1u);  // the report of the file that could not be read
  EXPECT_FALSE(Has(Boxes()[0].text, "readme.txt")) << Boxes()[0].text;
}

}  // namespace
}  // namespace import_testing
