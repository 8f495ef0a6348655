// The commands that change a container: import, create, delete and move. Each change is one
// pass of the core (a batch of images too), in place or by the copy, under a progress bar and
// a Ctrl+C that cancels it cleanly.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/confirmation.h"
#include "cli/listing.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"
#include "container/batch_import.h"
#include "container/change_lock.h"
#include "container/failure.h"
#include "container/journal.h"
#include "container/rewrite.h"
#include "diskimage/image_reader.h"
#include "platform/files/files.h"

namespace cli {
namespace {

// The list a command decides on; false after saying why the container cannot be listed whole.
bool ListWhole(const Arguments& arguments, vrx::BufferSpan buffer, Listing& listing) {
  listing = ListContainer(arguments.container, buffer);
  if (ListedForChange(listing.scan)) return true;
  PrintFailure(listing.scan.listing, arguments.container);
  return false;
}

// After a cancel: 128 + the signal, as shells count (130 for Ctrl+C).
int Cancelled() {
  PrintError("cancelled: the rewrite under way was undone and its copy removed.");
  return kSignalBase + InterruptCatcher::Signal();
}

// A signal during the last steps of a rewrite (making the copy durable, the rename) cancels
// nothing: the change is whole, and that is worth saying.
void SayIfTooLate(const vrx::Failure& failure) {
  if (!failure && InterruptCatcher::Interrupted()) {
    PrintError("the signal came too late to cancel: the change is complete.");
  }
}

// The exit status of a command that ends with one rewrite, after saying what went wrong.
int Finish(const vrx::Failure& failure, const Arguments& arguments) {
  if (failure.kind == vrx::FailureKind::kCancelled) return Cancelled();
  PrintFailure(failure, arguments.container);
  SayIfTooLate(failure);
  return failure ? kFailure : kSuccess;
}

// How the command's change is written.
vrx::ChangeOptions Options(const Arguments& arguments) {
  vrx::ChangeOptions options;
  options.way = arguments.inPlace ? vrx::WriteWay::kInPlace
                : arguments.copy  ? vrx::WriteWay::kCopy
                                  : vrx::WriteWay::kByFileSystem;
  // A change cut off since the command began (in another program) is told as at the start; a
  // journal that stays is told by the change it refuses, and what was never applied was told
  // at the start.
  options.recovered = [&arguments](const vrx::Recovery& recovery) {
    if (recovery.kind == vrx::RecoveryKind::kUndone) {
      PrintFailure(vrx::Failure{vrx::FailureKind::kChangeUndone}, arguments.container);
    }
  };
  return options;
}

// The options of a change decided on `listing` that overwrites or removes `count` disks from
// `first` on: only that container, with those disks as listed.
vrx::ChangeOptions DecidedOn(const Arguments& arguments, const Listing& listing, int first,
                             int count) {
  vrx::ChangeOptions options = Options(arguments);
  listing.DecideOn(first, count, options);
  return options;
}

// Before a question: a container this user may not change is refused with the reason, so that
// nobody answers for nothing. False after saying why.
bool MayChange(const Arguments& arguments) {
  const vrx::Failure refused = vrx::MayChange(NativePath(arguments.container));
  PrintFailure(refused, arguments.container);
  return !refused;
}

vrx::Failure Rewrite(const Arguments& arguments, vrx::BufferSpan buffer, vrx::RewriteMode mode,
                     int position, int count, const vrx::ChangeOptions& options) {
  ProgressBar bar;
  return vrx::RewriteContainer(NativePath(arguments.container), buffer, mode, position, count,
                               bar.Callback(), options);
}

// Creates an empty container where none is, exclusively (never truncating one that appeared
// meanwhile), and returns it open, so that it is known by its identity and only it is ever
// removed. Nothing when a file is there already, or none can be made: the rewrite then works
// on, or reports, what is there.
std::optional<files::InputFile> CreateEmptyContainer(const std::filesystem::path& path) {
  std::optional<files::OutputFile> made = files::CreateNew(path);
  if (!made || !made->Close()) return std::nullopt;
  return files::InputFile::Open(path);
}

// Removes the container that CreateEmptyContainer made, while it is still that empty file,
// unchanged, and no other changer is at work on it (one that holds its lock may be filling it).
void RemoveCreatedContainer(const std::filesystem::path& path, const files::InputFile& created) {
  const vrx::LockedContainer locked = vrx::LockForChange(path, std::chrono::milliseconds(0));
  if (locked.lock && created.Size() == 0 && created.Unchanged(path)) {
    files::RemoveFile(path);
  }
}

}  // namespace

int ImportCommand(const Arguments& arguments) {
  WorkingBuffer buffer;
  Listing listing;
  if (!ListWhole(arguments, buffer.Span(), listing)) return kFailure;
  const int count = static_cast<int>(arguments.files.size());
  const vrx::RewriteMode mode = arguments.rewrite ? vrx::rmReplace : vrx::rmInsert;
  // Writing over asks when any position it writes holds a recognised disk.
  if (arguments.rewrite && listing.LosesRecognisedDisk(arguments.position, count)) {
    if (!MayChange(arguments)) return kFailure;
    const vrx::MessageText question = count == 1
                                          ? vrx::DataLossQuestion(arguments.position)
                                          : vrx::BatchDataLossQuestion(count, arguments.position);
    if (!ConfirmDataLoss(question, arguments.yes)) return kFailure;
  }
  // Writing over is decided on the listing: on another container it could destroy other disks.
  const vrx::ChangeOptions options = arguments.rewrite
                                         ? DecidedOn(arguments, listing, arguments.position, count)
                                         : Options(arguments);

  InterruptCatcher interrupts;
  vrx::ImportReport report;
  std::vector<std::string> leftOut;  // the notes of the images read, told once they are in
  bool failedAfterAll = false;       // the change made, but not made durable
  vrx::BatchSteps steps;
  steps.load = [&](const std::string& file) {
    // A file that cannot be read is named once, in the report.
    const diskimage::LoadedImage image = diskimage::LoadImage(NativePath(file), buffer.Span());
    const std::string note = diskimage::LeftOutNote(image, PathForMessage(file)).text;
    if (!note.empty()) leftOut.push_back(note);
    return image.status == diskimage::LoadStatus::kLoaded;
  };
  // An image file is read again by the pass, as it was read first.
  steps.pathOf = [](const std::string& file) { return NativePath(file); };
  steps.reread = [](const std::filesystem::path& file, vrx::BufferSpan into) {
    return diskimage::LoadImage(file, into).status == diskimage::LoadStatus::kLoaded;
  };
  steps.write = [&](vrx::StagedImages& images) {
    vrx::Failure failure;
    {
      ProgressBar bar;
      failure =
          vrx::ImportImages(NativePath(arguments.container), images, mode, bar.Callback(), options);
    }
    if (failure.kind == vrx::FailureKind::kCancelled) {
      report.cancelled = true;
    } else {
      PrintFailure(failure, arguments.container);
      SayIfTooLate(failure);
    }
    const bool made = vrx::ChangeMade(failure);
    failedAfterAll = failure && made;
    if (made) report.leftOut = leftOut;
    return made;
  };
  const vrx::BatchOutcome outcome =
      vrx::ImportBatch([&arguments] { return arguments.files; }, arguments.position,
                       vrx::SlotImage(buffer.Span()), steps);
  PrintFailure(outcome.staging, arguments.container);
  report.unread = outcome.unread;
  report.notImported = outcome.notImported;

  PrintImportReport(report);
  if (report.cancelled) return Cancelled();
  return report.HasErrors() || failedAfterAll ? kFailure : kSuccess;
}

int CreateCommand(const Arguments& arguments) {
  // A new user starts a container from nothing: the blank disks go into an empty file.
  const std::filesystem::path container = NativePath(arguments.container);
  const std::optional<files::InputFile> created = CreateEmptyContainer(container);
  WorkingBuffer buffer;
  InterruptCatcher interrupts;
  const vrx::Failure failure = Rewrite(arguments, buffer.Span(), vrx::rmInsertBlank,
                                       arguments.position, arguments.count, Options(arguments));
  if (failure && created) RemoveCreatedContainer(container, *created);
  return Finish(failure, arguments);
}

int DeleteCommand(const Arguments& arguments) {
  WorkingBuffer buffer;
  Listing listing;
  if (!ListWhole(arguments, buffer.Span(), listing)) return kFailure;
  if (!listing.HasLine(arguments.position)) {
    PrintError("position " + std::to_string(arguments.position) +
               " holds no virtual disk (the last is " + std::to_string(listing.disks.size() - 1) +
               "): nothing was deleted.");
    return kFailure;
  }
  if (listing.LosesRecognisedDisk(arguments.position, 1) &&
      (!MayChange(arguments) ||
       !ConfirmDataLoss(vrx::DataLossQuestion(arguments.position), arguments.yes))) {
    return kFailure;
  }
  InterruptCatcher interrupts;
  // The position was checked, and the question asked, on the listing: only that container.
  return Finish(Rewrite(arguments, buffer.Span(), vrx::rmDelete, arguments.position, 0,
                        DecidedOn(arguments, listing, arguments.position, 1)),
                arguments);
}

int MoveCommand(const Arguments& arguments) {
  if (arguments.position == arguments.target) {
    // Nothing moves; only a container that cannot be opened is worth a word.
    WorkingBuffer buffer;
    const Listing listing = ListContainer(arguments.container, buffer.Span());
    if (listing.scan.opened) return kSuccess;
    PrintFailure(listing.scan.listing, arguments.container);
    return kFailure;
  }
  InterruptCatcher interrupts;
  vrx::Failure failure;
  {
    ProgressBar bar;
    failure = vrx::MoveDisk(NativePath(arguments.container), arguments.position, arguments.target,
                            bar.Callback(), Options(arguments));
  }
  return Finish(failure, arguments);
}

}  // namespace cli
