// A batch import: the order and stopping rules, and the files read by the image reader.
#include "actions/batch_import.h"

#include <optional>

#include "container/staged_images.h"
#include "diskimage/image_reader.h"

namespace actions {

BatchOutcome ImportBatch(const std::function<std::vector<std::string>()>& files, int first,
                         std::span<const std::uint8_t, vrx::kSlotSize> slot,
                         const BatchSteps& steps, const std::filesystem::path& stagingFolder) {
  BatchOutcome outcome;
  std::optional<StagedImages> staged =
      StagedImages::Create(outcome.staging, stagingFolder, steps.reread);
  std::vector<std::string> read;  // the files set aside, in order
  std::vector<std::string> left;  // the files the batch stopped before
  int position = first;
  for (std::size_t i = 0;; ++i) {
    const std::vector<std::string> current = files();
    if (i >= current.size()) break;
    const auto rest = [&] { return std::vector<std::string>(current.begin() + i, current.end()); };
    // Positions past the last one append, as at or beyond the end: the pass refuses the batch
    // whole should the container then hold more than kMaxDisks disks.
    if (!staged) {
      left = rest();
      break;
    }
    // The file's stamp before and after the read: the pass may read it again only if they agree.
    const std::filesystem::path path = steps.pathOf ? steps.pathOf(current[i]) : "";
    const std::optional<files::FileStamp> before = StagedImages::StampOf(path);
    if (!steps.load(current[i])) {
      outcome.unread.push_back(current[i]);
    } else if ((outcome.staging =
                    staged->Add(slot, position, path,
                                before == StagedImages::StampOf(path) ? before : std::nullopt))) {
      left = rest();
      break;
    } else {
      read.push_back(current[i]);
    }
    outcome.lastPosition = position;
    if (steps.afterFile) steps.afterFile(position);
    ++position;
  }
  const bool written = staged && !outcome.staging && !staged->Empty() && steps.write(*staged);
  if (!written) outcome.notImported = read;
  outcome.notImported.insert(outcome.notImported.end(), left.begin(), left.end());
  return outcome;
}

ImportResult ImportFiles(const std::filesystem::path& container, vrx::BufferSpan buffer,
                         const ImportRequest& request) {
  ImportResult result;
  std::vector<std::string> leftOut;  // the notes of the images read, told once they are in
  bool lastRead = false;             // whether the file just handled could be read
  BatchSteps steps;
  steps.load = [&](const std::string& file) {
    const diskimage::LoadedImage image = diskimage::LoadImage(request.pathOf(file), buffer);
    const std::string note = LeftOutNote(image, request.nameOf(file)).text;
    if (!note.empty()) leftOut.push_back(note);
    lastRead = image.status == diskimage::LoadStatus::kLoaded;
    return lastRead;
  };
  steps.afterFile = [&](int position) {
    if (request.afterFile) request.afterFile(position, lastRead);
  };
  // An image file is read again by the pass, as it was read first.
  steps.pathOf = request.pathOf;
  steps.reread = [](const std::filesystem::path& file, vrx::BufferSpan into) {
    return diskimage::LoadImage(file, into).status == diskimage::LoadStatus::kLoaded;
  };
  steps.write = [&](StagedImages& images) {
    const auto pass = [&](const ProgressFn& progress) {
      return RunChange(
          [&](const ProgressFn& reported, const ChangeOptions& told) {
            return vrx::ImportImages(container, images, request.mode, reported, told);
          },
          progress, request.options);
    };
    result.pass = request.run ? request.run(pass) : pass({});
    if (result.pass.failure.kind == vrx::FailureKind::kCancelled) result.report.cancelled = true;
    if (result.pass.made) result.report.leftOut = leftOut;
    return result.pass.made;
  };
  result.outcome = ImportBatch([&request] { return request.files; }, request.first,
                               vrx::SlotImage(buffer), steps);
  const auto named = [&request](const std::vector<std::string>& files) {
    std::vector<std::string> names;
    for (const std::string& file : files) names.push_back(request.nameOf(file));
    return names;
  };
  result.report.unread = named(result.outcome.unread);
  result.report.notImported = named(result.outcome.notImported);
  return result;
}

}  // namespace actions
