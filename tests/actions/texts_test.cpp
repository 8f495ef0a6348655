// Every text the program says of a failure, a question or an import, byte for byte in
// Windows-1250.
#include "actions/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "container/failure.h"
#include "tests/support/table_rows.h"

namespace {

using testing_support::PrintTo;
using vrx::Failure;
using vrx::FailureKind;

// A path with a Windows-1250 letter (0xE8, c with caron), passed through untouched.
constexpr const char* kPath = "/karta/hry\xE8.vrx";

// One row of the failure table. FailureMessage gets `failure`, kPath and `copy`, and must return
// exactly `caption` and `text`. Every text that is not empty ends in a full stop and a space, and
// that space is part of the expected bytes.
struct MessageCase {
  const char* name;
  // The kind comes first and then a number, given just where the text shows it:
  // {kIncompleteSource, 17} must yield "disketa 17". The other rows leave it out.
  Failure failure;
  // Needed beside the text to tell some kinds apart: ReadContainer and ReadImage expect the same
  // text, and only the VRX or D80 at the end of the caption differs. OpenContainer and OpenExport
  // are such a pair too.
  std::string caption;
  std::string text;
  // Last and with a default, so that a row can leave it out. With "/karta/hry\xE8~00ff.new" here
  // the text must show that name in place of "/karta/hry\xE8.vrx.new".
  std::string copy = "";  // the front end's name of the copy; empty: the container's + ".new"
};

// The expected bytes are written out as the code page has them: 0xE1 a-acute, 0xE8 c-caron,
// 0xED i-acute, 0xF8 r-caron, 0xFD y-acute, 0x9A s-caron.
const MessageCase kMessages[] = {
    {"None", {FailureKind::kNone}, "", ""},
    {"Cancelled", {FailureKind::kCancelled}, "", ""},
    {"OpenContainer",
     {FailureKind::kOpenContainer},
     "Chyba na\xE8\xEDt\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx se nepoda\xF8ilo otev\xF8\xEDt. "},
    {"ReadContainer",
     {FailureKind::kReadContainer},
     "Chyba na\xE8\xEDt\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx se nepoda\xF8ilo p\xF8"
     "e\xE8\xEDst. "},
    {"OpenCopy",
     {FailureKind::kOpenCopy},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx.new se nepoda\xF8ilo otev\xF8\xEDt. "},
    {"WriteCopy",
     {FailureKind::kWriteCopy},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx.new se nepoda\xF8ilo zapsat. "},
    {"NoSpace",
     {FailureKind::kNoSpace},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Na disku nen\xED dost m\xEDsta pro soubor /karta/hry\xE8.vrx.new. "},
    {"RenameCopy",
     {FailureKind::kRenameCopy},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx.new se nepoda\xF8ilo p\xF8"
     "ejmenovat. "},
    {"ContainerFull",
     {FailureKind::kContainerFull},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Kontejner je pln\xFD: nejv\xFD\x9A"
     "e 4954 virtu\xE1ln\xED"
     "ch disket. "},
    {"IncompleteSource",
     {FailureKind::kIncompleteSource, 17},
     "Chyba p\xF8"
     "esunu",
     "Virtu\xE1ln\xED disketa 17 nen\xED v kontejneru cel\xE1, a proto ji nelze p\xF8"
     "esunout. "},
    {"OpenExport",
     {FailureKind::kOpenExport},
     "Chyba ukl\xE1"
     "d\xE1n\xED D80",
     "Soubor /karta/hry\xE8.vrx se nepoda\xF8ilo otev\xF8\xEDt. "},
    {"WriteExport",
     {FailureKind::kWriteExport},
     "Chyba ukl\xE1"
     "d\xE1n\xED D80",
     "Soubor /karta/hry\xE8.vrx se nepoda\xF8ilo zapsat. "},
    {"ReadImage",
     {FailureKind::kReadImage},
     "Chyba na\xE8\xEDt\xE1n\xED D80",
     "Soubor /karta/hry\xE8.vrx se nepoda\xF8ilo p\xF8"
     "e\xE8\xEDst. "},
    {"Busy",
     {FailureKind::kBusy},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "/karta/hry\xE8.vrx: the container is being changed by another program. Nothing was changed: "
     "try again when it has finished. ",
     ""},
    {"ContainerChanged",
     {FailureKind::kContainerChanged},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx mezit\xEDm zm\xECnil, p\xF8"
     "esunul nebo odstranil jin\xFD program, a proto zm\xECna nebyla provedena. ",
     ""},
    {"CopyChanged",
     {FailureKind::kCopyChanged},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx.new mezit\xEDm odstranil nebo nahradil jin\xFD program, a proto "
     "zm\xECna nebyla provedena. ",
     ""},
    {"CopyNameTaken",
     {FailureKind::kCopyNameTaken},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx.new u\x9E existuje a pat\xF8\xED jin\xE9mu u\x9Eivateli nebo je to "
     "slo\x9Eka, a proto jej nelze nahradit. Zm\xECna nebyla provedena. ",
     ""},
    {"FolderNotSynced",
     {FailureKind::kFolderNotSynced},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx byl zm\xECn\xECn, ale slo\x9Eku, v n\xED\x9E le\x9E\xED, se "
     "nepoda\xF8ilo ulo\x9Eit na disk: po v\xFDpadku nap\xE1jen\xED se m\xF9\x9E"
     "e vr\xE1tit jeho p\xF9vodn\xED obsah. ",
     ""},
    {"TooManyDisks",
     {FailureKind::kTooManyDisks},
     "Chyba na\xE8\xEDt\xE1n\xED VRX",
     "Soubor /karta/hry\xE8.vrx je del\x9A\xED ne\x9E nejv\xECt\x9A\xED mo\x9En\xFD kontejner "
     "(4954 virtu\xE1ln\xED"
     "ch disket), a proto je vyps\xE1no jen prvn\xED"
     "ch 4954 disket. ",
     ""},
    {"NoSpaceExport",
     {FailureKind::kNoSpaceExport},
     "Chyba ukl\xE1"
     "d\xE1n\xED D80",
     "Na disku nen\xED dost m\xEDsta pro soubor /karta/hry\xE8.vrx. ",
     ""},
    {"WriteCopyUnderAShorterName",
     {FailureKind::kWriteCopy},
     "Chyba ukl\xE1"
     "d\xE1n\xED VRX",
     "Soubor /karta/hry\xE8~00ff.new se nepoda\xF8ilo zapsat. ",
     "/karta/hry\xE8~00ff.new"},
};

// Checks the rows of the table and nothing beyond them, so a new kind needs a row of its own. None
// and Cancelled must give an empty caption and an empty text.
TEST(FailureMessage, EveryKindHasItsText) {
  for (const auto& c : kMessages) {
    // The expectations below do not stop the loop, so one run can report several rows; the trace
    // tells which row each failure belongs to.
    SCOPED_TRACE(c.name);
    const actions::MessageText message = actions::FailureMessage(c.failure, kPath, c.copy);
    EXPECT_EQ(message.caption, c.caption);
    EXPECT_EQ(message.text, c.text);
  }
}

// The notes that lose nothing: a change cut off undone (vrx's own words), a copy left beside.
TEST(NoteMessage, EachNoteHasItsText) {
  // Split after \xE1 because a hex escape takes in every hex digit that follows: "\xE1d" would be
  // read as the single value 0xE1D, too large for a char. The other literals here are split for
  // the same reason wherever a letter from a to f follows an escape.
  const std::string saveVrx =
      "Chyba ukl\xE1"
      "d\xE1n\xED VRX";
  // Caption and text are compared together as one MessageText. The parentheses around the expected
  // value are required: the preprocessor does not treat braces as grouping, so the comma inside
  // them would otherwise split the macro's arguments.
  EXPECT_EQ(
      actions::NoteMessage({actions::NoteKind::kChangeUndone}, kPath),
      (actions::MessageText{
          saveVrx, "the last change to /karta/hry\xE8.vrx was interrupted and has been undone. "}));
  // The part of the text behind the file name, shared by the two checks below so that they differ
  // in the name alone.
  const std::string leftover =
      " je ne\xFApln\xE1 kopie kontejneru, kterou zanechala p\xF8"
      "eru\x9A"
      "en\xE1 zm\xECna; p\xF8\xED\x9At\xED zm\xECna kontejneru ji odstran\xED. ";
  // Without a third argument the name is built from the container's path by adding ".new".
  EXPECT_EQ(actions::NoteMessage({actions::NoteKind::kLeftoverCopy}, kPath),
            (actions::MessageText{saveVrx, "Soubor /karta/hry\xE8.vrx.new" + leftover}));
  // A name that is passed in is shown as it stands: no ".new" is added to "/karta/kopie".
  EXPECT_EQ(actions::NoteMessage({actions::NoteKind::kLeftoverCopy}, kPath, "/karta/kopie"),
            (actions::MessageText{saveVrx, "Soubor /karta/kopie" + leftover}));
}

// 0xE1 a-acute, 0xE9 e-acute, 0xED i-acute, 0xEC e-caron, 0x9A s-caron, 0xF8 r-caron, 0xF9
// u-ring.
TEST(LeftOutMessage, NamesTheFileAndTheBytesLeftOut) {
  // Everything up to the count. The three checks below add just the number, with or without the
  // words for "more than", and the closing full stop and space.
  const std::string start =
      "Soubor /karta/hry\xE8.vrx je del\x9A\xED ne\x9E virtu\xE1ln\xED disketa: "
      "importov\xE1no bylo jen prvn\xED"
      "ch 866304 bajt\xF9. Po\xE8"
      "et vynechan\xFD"
      "ch bajt\xF9: ";
  // 608,256 is what remains of a 1,474,560-byte image after its first 866,304 bytes. The number is
  // printed without separators between its digits.
  EXPECT_EQ(actions::LeftOutMessage(kPath, 608'256, false),
            (actions::MessageText{"Import D80", start + "608256. "}));
  // The wording stays the same for a single byte, because the count stands behind a colon and
  // nothing has to agree with it.
  EXPECT_EQ(actions::LeftOutMessage(kPath, 1, false),
            (actions::MessageText{"Import D80", start + "1. "}));
  // With true the number is a lower bound, so "více než" (more than) goes in front of it.
  // 67,108,864 is 64 * 1,024 * 1,024.
  EXPECT_EQ(actions::LeftOutMessage(kPath, 67'108'864, true),
            (actions::MessageText{"Import D80", start + "v\xED"
                                                        "ce ne\x9E 67108864. "}));
}

// The report after an import: its sections in order, an error when anything failed, a note
// when the user cancelled or an image was taken only in part.
struct ReportCase {
  // Also becomes part of the test's name, so it must be unique in the table and made of characters
  // GoogleTest accepts there, such as letters and digits.
  const char* name;
  actions::ImportReport report;
  // Does double duty: the test also expects HasErrors() to be true exactly when this equals
  // kLoadError.
  std::string caption;
  std::string text;
};

// These three strings must stay above kReports. Its rows are built from them at start-up, and
// objects at namespace scope in one source file are initialized in the order of their definitions.
const std::string kUnread = "Tyto soubory se nepoda\xF8ilo na\xE8\xEDst:";
const std::string kNotImported = "Tyto soubory nebyly importov\xE1ny:";
const std::string kLoadError = "Chyba na\xE8\xEDt\xE1n\xED D80";

// Lets a row name its fields by position and stop at the last one it needs; the defaults stand for
// an import that was not cancelled, left nothing out and met no unusable name.
actions::ImportReport Report(std::vector<std::string> unread, std::vector<std::string> notImported,
                             bool cancelled = false, std::vector<std::string> leftOut = {},
                             std::size_t unusableNames = 0) {
  actions::ImportReport report;
  report.unread = std::move(unread);
  report.notImported = std::move(notImported);
  report.cancelled = cancelled;
  report.leftOut = std::move(leftOut);
  report.unusableNames = unusableNames;
  return report;
}

// The order is unread files, then files not imported, then the notes, with an empty line between
// sections. In CancelledAfterAnUnreadFile, "/a" is listed first, the words about cancelling open
// the second section ahead of "/c", and the caption is the error one, because the unread file
// outweighs the cancelling.
const ReportCase kReports[] = {
    {"Nothing", Report({}, {}), "", ""},
    {"Unread", Report({"/a", "/b"}, {}), kLoadError, kUnread + "\n/a\n/b"},
    {"UnreadAndLeft", Report({"/a"}, {"/c"}), kLoadError,
     kUnread + "\n/a\n\n" + kNotImported + "\n/c"},
    {"Cancelled", Report({}, {"/c", "/d"}, true), "Import D80",
     "Import byl zru\x9A"
     "en. " +
         kNotImported + "\n/c\n/d"},
    {"CancelledAfterAnUnreadFile", Report({"/a"}, {"/c"}, true), kLoadError,
     kUnread +
         "\n/a\n\nImport byl zru\x9A"
         "en. " +
         kNotImported + "\n/c"},
    {"LeftOutOnly", Report({}, {}, false, {"note 1", "note 2"}), "Import D80", "note 1\n\nnote 2"},
    {"LeftOutAfterAnError", Report({"/a"}, {}, false, {"note"}), kLoadError,
     kUnread + "\n/a\n\nnote"},
    // The front end puts its own section of unusable names in front of the (empty) text.
    {"UnusableNamesOnly", Report({}, {}, false, {}, 2), kLoadError, ""},
};

// Not the type actions::ImportReport, which the rows hold: this one only ties the test to its
// parameter, so the other must be written with its namespace.
class ImportReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ImportReport, SectionsAndCaption) {
  const ReportCase& row = GetParam();
  const actions::MessageText message = actions::ImportReportMessage(row.report);
  EXPECT_EQ(message.caption, row.caption);
  EXPECT_EQ(message.text, row.text);
  // The caption and HasErrors() must agree. UnusableNamesOnly shows why the text cannot stand in
  // for either: it is empty although the report has errors.
  EXPECT_EQ(row.report.HasErrors(), row.caption == kLoadError);
}

// Names each test after its row, as in Reports/ImportReport.SectionsAndCaption/Cancelled, instead
// of by its index.
INSTANTIATE_TEST_SUITE_P(Reports, ImportReport, ::testing::ValuesIn(kReports),
                         [](const auto& row) { return std::string(row.param.name); });

// Checks which message is chosen, not its wording: the expected values come from LeftOutMessage,
// whose bytes the test further up spells out.
TEST(LeftOutNote, SaysHowManyBytesOfWhichFileWereLeftOut) {
  using diskimage::LoadedImage;
  const auto note = [](const LoadedImage& image) {
    return actions::LeftOutNote(image, "/tmp/a\xE8.img");
  };
  EXPECT_EQ(note({diskimage::LoadStatus::kLoaded, 0}), actions::MessageText{});
  // The status counts before the number: an image that could not be read gets no note, even with 5
  // bytes recorded as left out.
  EXPECT_EQ(note({diskimage::LoadStatus::kReadFailed, 5}), actions::MessageText{});
  EXPECT_EQ(note({diskimage::LoadStatus::kLoaded, 608'256}),
            actions::LeftOutMessage("/tmp/a\xE8.img", 608'256, false));
  // One past the limit is not reported as that number: the note gives the limit itself and marks
  // it as "more than".
  EXPECT_EQ(note({diskimage::LoadStatus::kLoaded, diskimage::kCountedTailLimit + 1}),
            actions::LeftOutMessage("/tmp/a\xE8.img", diskimage::kCountedTailLimit, true));
}

}  // namespace
