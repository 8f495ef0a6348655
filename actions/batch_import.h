// A batch import, shared by the window and the command line: every file read once, in order, by
// the image reader, the images written in one pass, and what the report names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "actions/change.h"
#include "actions/texts.h"
#include "container/failure.h"
#include "container/layout.h"
#include "container/staged_images.h"

namespace actions {

using vrx::StagedImages;

struct BatchSteps {
  // Reads the file into the slot image; false when it cannot be read (it is then skipped).
  std::function<bool(const std::string& file)> load;
  // After each file, read or skipped, with the position it belongs to.
  std::function<void(int position)> afterFile;
  // Writes the images read, all in one pass; false when that failed or was refused.
  std::function<bool(StagedImages& images)> write;
  // Where the file lies, so that the pass may read it again rather than have its bytes set
  // aside, and how it reads it again (as `load` does, into the slot image of the buffer given).
  // Unset: every image's bytes are set aside.
  std::function<std::filesystem::path(const std::string& file)> pathOf;
  std::function<bool(const std::filesystem::path& path, vrx::BufferSpan buffer)> reread;
};

struct BatchOutcome {
  std::vector<std::string> unread;       // skipped: could not be read
  std::vector<std::string> notImported;  // read but not written, or left when the batch stopped
  // The last position handled, which the file-by-file sequence leaves selected; -1 when no
  // file was.
  int lastPosition = -1;
  // kStageImages: the images read could not be set aside, so none was written.
  vrx::Failure staging;
};

// Reads `files` in order, file i for position first + i, each into `slot`, and keeps it for the
// pass (StagedImages, with a scratch file in `stagingFolder`, the temporary folder unless told:
// a regular file that did not change while it was read by name, to be read again, anything else
// by its bytes); then writes them all in one pass, unless none could be read. A file that cannot be
// read keeps its position, so the next one still goes one further. Positions past the last one
// (vrx::kLastPosition) lie beyond the end of any container, so those files are appended, as one
// file's import there is; whether the container can take them all is decided by the pass, whole,
// before the first byte is written. `files` is read afresh before every file. The batch lands
// whole or not at all: when its write fails or is refused, or the images cannot be set aside, every
// file that was read and every file left is named in notImported.
BatchOutcome ImportBatch(const std::function<std::vector<std::string>()>& files, int first,
                         std::span<const std::uint8_t, vrx::kSlotSize> slot,
                         const BatchSteps& steps, const std::filesystem::path& stagingFolder = {});

// A batch of image files for a container, as a front end asks it.
struct ImportRequest {
  std::vector<std::string> files;  // as the front end names them: file i for position first + i
  int first = 0;
  RewriteMode mode = vrx::rmInsert;  // rmInsert or rmReplace
  ChangeOptions options;             // DecidedOn the listing for rmReplace
  // The file's path, and its name as the report says it (Windows-1250).
  std::function<std::filesystem::path(const std::string& file)> pathOf;
  std::function<std::string(const std::string& file)> nameOf;
  // After each file, read or skipped, with the position it belongs to and whether it was read.
  std::function<void(int position, bool read)> afterFile;
  // Runs the one pass, handed the progress to report to (the front end's dialog or bar), and
  // shows its failure; unset, the pass runs without progress.
  std::function<ChangeResult(const std::function<ChangeResult(const ProgressFn&)>& pass)> run;
};

struct ImportResult {
  ImportReport report;  // what the user is told after the batch
  ChangeResult pass;    // the one pass, where it ran
  BatchOutcome outcome;
};

// Reads every file of `request` with the image reader into the slot image of `buffer` and
// writes them in one pass (ImportBatch's rules): the report names each file that could not be
// read, each left or not written, and, once the images are in, each image taken only in part.
ImportResult ImportFiles(const std::filesystem::path& container, vrx::BufferSpan buffer,
                         const ImportRequest& request);

}  // namespace actions
