// The words the program says to the user, shared by the window and the command-line companion.
#include "actions/texts.h"

#include "container/layout.h"
#include "platform/text/cp1250.h"

namespace actions {

using vrx::FailureKind;
using vrx::kDataSize;
namespace {

// Measures the three parts first, so that the result is allocated once. The views may point into
// temporaries made in the call, as they live until the full expression ends.
std::string Concat(std::string_view a, std::string_view b, std::string_view c) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size());
  out.append(a).append(b).append(c);
  return out;
}

}  // namespace

// Builds the text from fragments made before the switch. Only literals go through Cp1250; `path`
// and `copyPath` come in Windows-1250 already and are joined as they stand, since converting them
// again would garble their accented letters. Each case picks the caption by what was being done:
// loading the container, saving it, or exporting a disk.
MessageText FailureMessage(const vrx::Failure& failure, std::string_view path,
                           std::string_view copyPath) {
  using text::Cp1250;
  const std::string loadVrx = Cp1250("Chyba načítání VRX");
  const std::string saveVrx = Cp1250("Chyba ukládání VRX");
  const std::string saveD80 = Cp1250("Chyba ukládání D80");
  // One `copyPath` serves as either name, since a failure carries a single file and its kind
  // decides whether that is the copy or the journal. With it empty, a path "a.vrx" gives
  // "a.vrx.new" here and "a.vrx.journal" below.
  const std::string copy = copyPath.empty() ? std::string(path) + ".new" : std::string(copyPath);
  const std::string journal =
      copyPath.empty() ? std::string(path) + ".journal" : std::string(copyPath);
  // These fragments end the sentence that a case begins, so they bring their own comma and the
  // closing full stop with its space; a text put before them must end without punctuation. This
  // one says that the change was taken back, the next that it was not made.
  const std::string undone = Cp1250(", a proto byla změna vrácena. ");
  const std::string notDone = Cp1250(", a proto změna nebyla provedena. ");
  const std::string cannotOpen = Cp1250(" se nepodařilo otevřít. ");
  const std::string cannotRead = Cp1250(" se nepodařilo přečíst. ");
  const std::string cannotWrite = Cp1250(" se nepodařilo zapsat. ");

  // Has no default, so that a compiler which warns of unhandled enumerators can point out a kind
  // added without a text.
  switch (failure.kind) {
    case FailureKind::kNone:
    case FailureKind::kCancelled:
      return {};
    case FailureKind::kOpenContainer:
      return {loadVrx, Concat("Soubor ", path, cannotOpen)};
    case FailureKind::kReadContainer:
      return {loadVrx, Concat("Soubor ", path, cannotRead)};
    case FailureKind::kOpenCopy:
      return {saveVrx, Concat("Soubor ", copy, cannotOpen)};
    case FailureKind::kWriteCopy:
      return {saveVrx, Concat("Soubor ", copy, cannotWrite)};
    case FailureKind::kNoSpace:
      return {saveVrx, Concat(Cp1250("Na disku není dost místa pro soubor "), copy, ". ")};
    case FailureKind::kRenameCopy:
      return {saveVrx, Concat("Soubor ", copy, Cp1250(" se nepodařilo přejmenovat. "))};
    case FailureKind::kContainerFull:
      // The limit is written out in the text and not taken from vrx::kMaxDisks. If the layout
      // changes, this text, the one for kTooManyDisks and the last position in
      // PositionRangeMessage (4953, one less) have to change with it.
      return {saveVrx, Cp1250("Kontejner je plný: nejvýše 4954 virtuálních disket. ")};
    case FailureKind::kIncompleteSource:
      // Named by failure.position alone, so the kind needs a position set; `path` does not appear
      // in the text.
      return {Cp1250("Chyba přesunu"),
              Concat(Cp1250("Virtuální disketa "), std::to_string(failure.position),
                     Cp1250(" není v kontejneru celá, a proto ji nelze přesunout. "))};
    case FailureKind::kOpenExport:
      // From here `path` is the export file, and for kReadImage the image file, no longer the
      // container.
      return {saveD80, Concat("Soubor ", path, cannotOpen)};
    case FailureKind::kWriteExport:
      return {saveD80, Concat("Soubor ", path, cannotWrite)};
    case FailureKind::kReadImage:
      return {Cp1250("Chyba načítání D80"), Concat("Soubor ", path, cannotRead)};
    case FailureKind::kBusy:
      // The path opens the sentence, so the middle part stays empty. The text is plain ASCII and
      // needs no conversion.
      return {saveVrx, Concat(path, "",
                              ": the container is being changed by another program. Nothing was "
                              "changed: try again when it has finished. ")};
    case FailureKind::kContainerChanged:
      return {saveVrx,
              Concat("Soubor ", path,
                     Cp1250(" mezitím změnil, přesunul nebo odstranil jiný program") + notDone)};
    case FailureKind::kCopyChanged:
      return {saveVrx, Concat("Soubor ", copy,
                              Cp1250(" mezitím odstranil nebo nahradil jiný program") + notDone)};
    case FailureKind::kCopyNameTaken:
      return {saveVrx, Concat("Soubor ", copy,
                              Cp1250(" už existuje a patří jinému uživateli nebo je to složka, a "
                                     "proto jej nelze nahradit. Změna nebyla provedena. "))};
    case FailureKind::kFolderNotSynced:
      // The change itself was made here, so neither closing fragment fits: the user is told only
      // that a power failure may bring the old contents back.
      return {saveVrx, Concat("Soubor ", path,
                              Cp1250(" byl změněn, ale složku, v níž leží, se nepodařilo uložit "
                                     "na disk: po výpadku napájení se může vrátit jeho původní "
                                     "obsah. "))};
    case FailureKind::kTooManyDisks:
      // A warning beside a usable list, not a failed load: the first 4954 disks are shown, and
      // ListedForChange lets changes be decided on them.
      return {loadVrx, Concat("Soubor ", path,
                              Cp1250(" je delší než největší možný kontejner (4954 virtuálních "
                                     "disket), a proto je vypsáno jen prvních 4954 disket. "))};
    case FailureKind::kNoSpaceExport:
      return {saveD80, Concat(Cp1250("Na disku není dost místa pro soubor "), path, ". ")};
    case FailureKind::kOpenJournal:
      // Without a journal the change is not begun, hence "not made"; the two kinds below end with
      // "taken back" instead.
      return {saveVrx,
              Concat("Soubor ", journal,
                     Cp1250(" (záznam pro vrácení změny) se nepodařilo vytvořit") + notDone)};
    case FailureKind::kWriteJournal:
      return {saveVrx, Concat("Soubor ", journal, Cp1250(" se nepodařilo zapsat") + undone)};
    case FailureKind::kWriteInPlace:
      return {saveVrx, Concat("Soubor ", path, Cp1250(" se nepodařilo zapsat") + undone)};
    case FailureKind::kUndoFailed:
      // Names two files, the container and the journal that stays beside it. The third part is
      // joined with + because Concat takes just three.
      return {saveVrx, Concat("Soubor ", path,
                              Cp1250(" se nepodařilo vrátit do stavu před přerušenou změnou. "
                                     "Záznam ") +
                                  journal +
                                  Cp1250(" zůstal a při dalším otevření se to zkusí znovu; do "
                                         "té doby nelze kontejner měnit. "))};
    case FailureKind::kForeignJournal:
      // The journal comes first here and the container second, as the sentence is about the file
      // that was left unused.
      return {saveVrx, Concat("Soubor ", journal,
                              Cp1250(" neodpovídá souboru ") + std::string(path) +
                                  Cp1250(" (není to záznam jeho přerušené změny), a proto nebyl "
                                         "použit a zůstal, jak byl. "))};
    case FailureKind::kUntrustedJournal:
      return {saveVrx, Concat("Soubor ", journal,
                              Cp1250(" nezapsal tento program (patří jinému uživateli, smějí do "
                                     "něj zapisovat i jiní nebo to není obyčejný soubor), a proto "
                                     "nebyl použit a zůstal, jak byl. "))};
    case FailureKind::kJournalWaits:
      return {saveVrx, Concat("Soubor ", journal,
                              Cp1250(" je záznam změny souboru ") + std::string(path) +
                                  Cp1250(", ale souborový systém neumí soubory zamykat, takže "
                                         "nelze poznat, zda ta změna ještě neprobíhá. Záznam "
                                         "zůstal a do té doby nelze kontejner měnit. "))};
    case FailureKind::kNoLock:
      return {saveVrx, Concat("Soubor ", path,
                              Cp1250(" leží na souborovém systému, který neumí soubory zamykat, "
                                     "a proto jej nelze měnit na místě. Změna nebyla "
                                     "provedena. "))};
    case FailureKind::kReadOnlyContainer:
      return {saveVrx, Concat("Do souboru ", path,
                              Cp1250(" nesmí tento uživatel zapisovat (nebo je soubor či disk "
                                     "jen pro čtení), a proto změna nebyla provedena. "))};
    case FailureKind::kUntrustedLink:
      return {saveVrx, Concat("Soubor ", copy,
                              Cp1250(" je odkaz jiného uživatele ve sdílené složce, a proto jej "
                                     "program nenásleduje. Změna nebyla provedena. "))};
    case FailureKind::kUntrustedExportLink:
      // `copy` is the link itself, though the failure is an export's. The caller has to pass
      // `copyPath`, or the text would name `path` + ".new"; the same holds for the changed image
      // in kImageChanged and the temporary folder in kStageImages.
      return {saveD80, Concat("Soubor ", copy,
                              Cp1250(" je odkaz jiného uživatele ve sdílené složce, a proto jej "
                                     "program nenásleduje. Nic nebylo exportováno. "))};
    case FailureKind::kExportTorn:
      return {saveD80, Concat(Cp1250("Virtuální disketa "), std::to_string(failure.position),
                              Cp1250(" se během exportu stále měnila (zapisuje do ní jiný "
                                     "program), a proto nebyla exportována. Zkuste to znovu. "))};
    case FailureKind::kListedChanged:
      // Unlike kContainerChanged, this tells the user that the list the change was chosen from is
      // out of date.
      return {saveVrx, Concat("Soubor ", path,
                              Cp1250(" mezitím změnil jiný program, takže už neodpovídá "
                                     "seznamu, podle něhož byla změna zadána") +
                                  notDone)};
    case FailureKind::kImageChanged:
      return {saveVrx, Concat("Soubor ", copy,
                              Cp1250(" se mezitím změnil, a proto nebylo nic importováno. "))};
    case FailureKind::kStageImages:
      return {saveVrx, Concat(Cp1250("Obrazy disket se nepodařilo odložit do dočasné složky "),
                              copy, Cp1250(", a proto nebylo nic importováno. "))};
  }
  // Reached only by a value that is none of the cases above; it gives empty texts, as kNone does.
  return {};
}

MessageText NoteMessage(const Note& note, std::string_view path, std::string_view copyPath) {
  using text::Cp1250;
  const std::string saveVrx = Cp1250("Chyba ukládání VRX");
  const std::string copy = copyPath.empty() ? std::string(path) + ".new" : std::string(copyPath);
  switch (note.kind) {
    case NoteKind::kChangeUndone:
      // Names the container alone; `copy` is used only by the other kind.
      return {saveVrx,
              Concat("the last change to ", path, " was interrupted and has been undone. ")};
    case NoteKind::kLeftoverCopy:
      return {saveVrx, Concat("Soubor ", copy,
                              Cp1250(" je neúplná kopie kontejneru, kterou zanechala přerušená "
                                     "změna; příští změna kontejneru ji odstraní. "))};
  }
  return {};
}

MessageText PositionRangeMessage() {
  return {"Chyba", text::Cp1250("Povolený rozsah je 0 - 4953")};
}

MessageText DataLossQuestion(int position) {
  using text::Cp1250;
  return {Cp1250("Ztráta dat!"), Cp1250("Tato volba způsobí odstranění virtuální diskety ") +
                                     std::to_string(position) +
                                     Cp1250(". Opravdu chcete tuto operaci provést?")};
}

MessageText BatchDataLossQuestion(int count, int position) {
  using text::Cp1250;
  // A count of 3 at position 10 asks about the three disks from number 10 on, so 10 to 12.
  return {Cp1250("Ztráta dat!"),
          Cp1250("Tato volba způsobí odstranění virtuálních disket (počet: ") +
              std::to_string(count) + Cp1250(") od čísla ") + std::to_string(position) +
              Cp1250(". Opravdu chcete tuto operaci provést?")};
}

MessageText LeftOutMessage(std::string_view path, std::uint64_t leftOut, bool moreThan) {
  using text::Cp1250;
  // The number of bytes taken comes from kDataSize, so the text follows the layout. `moreThan`
  // only puts "more than" before the count, which is printed without grouping.
  return {"Import D80",
          Concat("Soubor ", path,
                 Cp1250(" je delší než virtuální disketa: importováno bylo jen prvních ") +
                     std::to_string(kDataSize) + Cp1250(" bajtů. Počet vynechaných bajtů: ") +
                     (moreThan ? Cp1250("více než ") : std::string()) + std::to_string(leftOut) +
                     ". ")};
}

MessageText LeftOutNote(const diskimage::LoadedImage& image, std::string_view path) {
  // An image that did not load has no tail to tell of; its failure is reported elsewhere than in
  // this note.
  if (image.status != diskimage::LoadStatus::kLoaded || image.leftOut == 0) return {};
  // A count above kCountedTailLimit is not shown as exact: the text then says "more than" the
  // limit. A tail of exactly the limit is still given as its plain number.
  const bool moreThan = image.leftOut > diskimage::kCountedTailLimit;
  return LeftOutMessage(path, moreThan ? diskimage::kCountedTailLimit : image.leftOut, moreThan);
}

MessageText ImportReportMessage(const ImportReport& report) {
  using text::Cp1250;
  std::string body;
  // Puts the blank line before a paragraph and only when something precedes it, so the body
  // neither starts nor ends with one whichever parts are missing.
  const auto paragraph = [&body](const std::string& text) {
    if (!body.empty()) body += "\n\n";
    body += text;
  };
  // An empty list leaves out its heading too. Two unread files a and b and one note give the
  // heading, a and b on lines of their own, a blank line, then the note.
  const auto section = [&](const std::string& heading, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    std::string text = heading;
    for (const auto& path : paths) text += "\n" + path;
    paragraph(text);
  };
  section(Cp1250("Tyto soubory se nepodařilo načíst:"), report.unread);
  // Cancelling changes the heading only; the files left over are listed either way.
  section(report.cancelled ? Cp1250("Import byl zrušen. Tyto soubory nebyly importovány:")
                           : Cp1250("Tyto soubory nebyly importovány:"),
          report.notImported);
  for (const auto& note : report.leftOut) paragraph(note);
  // Unusable names alone must still get past this test: the body stays empty, but the caption is
  // needed for the section that the front end writes itself.
  if (body.empty() && report.unusableNames == 0) return {};
  // A cancelled batch with files left over keeps the plain caption, as HasErrors does not count
  // those; one unread file or unusable name makes it an error even then.
  return {report.HasErrors() ? Cp1250("Chyba načítání D80") : "Import D80", body};
}

// Ends with the colon and no line break, like the headings in ImportReportMessage, so whoever
// lists the names puts a break before each.
std::string UnusableNamesHeading() {
  return text::Cp1250(
      "Tyto soubory nelze použít, protože jejich názvy obsahují znaky, které nelze zapsat ve "
      "Windows-1250:");
}

}  // namespace actions
