// Writing FAT12 disks for the front ends, and the words for its refusals.
#include "actions/disk_write.h"

#include "actions/disk_files.h"
#include "diskimage/disk_change.h"
#include "diskimage/fat12_tree.h"
#include "diskimage/put_sources.h"

namespace actions {

namespace fat12 = diskimage::fat12;

// Carries out writes to one FAT12 disk of a container and words what was refused. FormatFloppy
// builds the new disk in `buffer` first and only then replaces the disk at `position`, while
// WriteDiskChanges hands a DiskWriter on to the core. Both end in RunChange, so they report in the
// same ChangeResult. LabelRefusal and RefusalText give the user's words, empty when nothing was
// refused.
ChangeResult FormatFloppy(const std::filesystem::path& path, vrx::BufferSpan buffer, int position,
                          const std::string& label, const ProgressFn& progress,
                          const ChangeOptions& options) {
  fat12::FormatOptions format;
  format.label = label;
  // Fills two fields: the time is returned, the hundredths are written through the pointer.
  format.time = diskimage::NowDosTime(&format.hundredths);
  if (fat12::FormatSlot(buffer, format) != fat12::LabelProblem::kNone) {
    // `failure` is empty here although nothing was made, so a caller must look at `made` as well.
    return ChangeResult{};  // nothing written: the caller checks the label first
  }
  return Rewrite(path, buffer, vrx::rmReplace, position, 0, progress, options);
}

std::string LabelRefusal(const std::string& label) {
  const fat12::LabelProblem problem = fat12::MakeLabel(label).problem;
  if (problem == fat12::LabelProblem::kNone) return {};
  // LabelProblemText begins with a verb to fit here: "the label '...' is longer than 11
  // characters".
  return "the label '" + label + "' " + LabelProblemText(problem);
}

ChangeResult WriteDiskChanges(const std::filesystem::path& path, int position,
                              const fat12::DiskWriter& writer, const ProgressFn& progress,
                              const ChangeOptions& options) {
  return RunChange(
      [&](const ProgressFn& reported, const ChangeOptions& told) {
        // `told` must be passed on, not `options`: it carries the callback through which RunChange
        // learns that a cut-off change was undone first.
        return diskimage::WriteDiskChanges(path, position, writer, reported, told);
      },
      progress, options);
}

std::string BytesText(std::uint64_t bytes) {
  std::string digits = std::to_string(bytes);
  // Goes from right to left, so a comma put in never shifts the places still to come. For 1234567
  // `at` is 7, then 4: commas go in at 4 and at 1, giving 1,234,567. Up to three digits get none.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits + (bytes == 1 ? " byte" : " bytes");
}

namespace {

std::string_view NameProblemText(fat12::NameProblem problem) {
  using fat12::NameProblem;
  switch (problem) {
    case NameProblem::kNone:
      break;
    case NameProblem::kNotUtf8:
      return "is no valid UTF-8";
    case NameProblem::kEmpty:
      return "is empty";
    case NameProblem::kTooLong:
      return "is longer than 255 characters";
    case NameProblem::kForbiddenCharacter:
      return "holds a control character or one of \\ / : * ? \" < > |";
    case NameProblem::kTrailingDotOrBlank:
      return "ends in a dot or a blank";
  }
  // Serves kNone too, so the kBadName sentence is complete even without a particular problem.
  return "cannot be a FAT name";
}

}  // namespace

std::string LabelProblemText(fat12::LabelProblem problem) {
  switch (problem) {
    case fat12::LabelProblem::kNone:
      break;
    case fat12::LabelProblem::kNotUtf8:
      return "is no valid text";
    case fat12::LabelProblem::kTooLong:
      return "is longer than 11 characters";
    case fat12::LabelProblem::kForbiddenCharacter:
      return "holds a control character or one of * ? / \\ | . , ; : + = [ ] < > \"";
    case fat12::LabelProblem::kBeyondAscii:
      return "holds a letter beyond ASCII, which the container's list would show as another";
  }
  return {};
}

std::string RefusalText(const fat12::WriteResult& result) {
  using fat12::Refusal;
  // Quoted once for the cases that name a path; the others leave it unused.
  const std::string path = "'" + result.path + "'";
  switch (result.refusal) {
    case Refusal::kNone:
      return {};
    case Refusal::kDamaged:
      return "the disk is damaged (" + DamageText(result.damage) +
             "), so nothing is written onto it";
    case Refusal::kNoSuchPath:
      return "there is no file or folder " + path + " on the disk";
    case Refusal::kNotAFolder:
      return path + " is a file, not a folder";
    case Refusal::kBadName:
      return "the name " + path + " " + std::string(NameProblemText(result.nameProblem));
    case Refusal::kNameExists:
      return path + " exists already";
    case Refusal::kCannotReplace:
      return path + " exists already, and a file cannot replace a folder nor a folder a file";
    case Refusal::kNoSpace:
      return "the disk has too little free space: " + BytesText(result.space.needed) + " needed, " +
             BytesText(result.space.free) + " free";
    case Refusal::kFolderFull:
      return "the folder of " + path + " has no room for another entry";
    case Refusal::kNotEmpty:
      return "the folder " + path + " is not empty";
    case Refusal::kIntoItself:
      return "the folder " + path + " cannot go into itself";
    case Refusal::kTooDeep:
      // The number comes from the constant, so the text follows when the limit changes.
      return path + " would be nested deeper than " + std::to_string(fat12::kMaxDepth) + " folders";
    case Refusal::kRootFolder:
      return "the root folder cannot be removed, renamed or moved";
  }
  return {};
}

}  // namespace actions
