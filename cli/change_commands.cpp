// The commands that change a container: import, create, delete and move. Each change is one
// pass of the core (a batch of images too), in place or by the copy, under a progress bar and
// a Ctrl+C that cancels it cleanly.
#include <filesystem>
#include <string>

#include "actions/batch_import.h"
#include "actions/change.h"
#include "actions/texts.h"
#include "cli/commands.h"
#include "cli/confirmation.h"
#include "cli/listing.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"
#include "container/failure.h"

namespace cli {
namespace {

// The list a command decides on; false after saying why the container cannot be listed whole.
bool ListWhole(const Arguments& arguments, vrx::BufferSpan buffer, Listing& listing) {
  listing = ListContainer(arguments.container, buffer);
  if (actions::ListedForChange(listing.scan)) return true;
  PrintFailure(listing.scan.listing, arguments.container);
  return false;
}

// After a cancel: 128 + the signal, as shells count (130 for Ctrl+C).
int Cancelled() {
  PrintError("cancelled: the rewrite under way was undone and its copy removed.");
  return kSignalBase + InterruptCatcher::Signal();
}

// What a change says once it ran: a change cut off there first, undone (as at the start), then
// its failure, and a signal that came too late to cancel anything (the change is whole, and that
// is worth saying).
void Tell(const actions::ChangeResult& result, const Arguments& arguments) {
  if (result.undoneFirst) {
    PrintNote({actions::NoteKind::kChangeUndone}, arguments.container);
  }
  if (result.failure.kind == vrx::FailureKind::kCancelled) return;
  PrintFailure(result.failure, arguments.container);
  if (!result.failure && InterruptCatcher::Interrupted()) {
    PrintError("the signal came too late to cancel: the change is complete.");
  }
}

// The exit status of a command that ends with one change, after saying what went wrong.
int Finish(const actions::ChangeResult& result, const Arguments& arguments) {
  Tell(result, arguments);
  if (result.failure.kind == vrx::FailureKind::kCancelled) return Cancelled();
  return result.failure ? kFailure : kSuccess;
}

// How the command's change is written.
actions::ChangeOptions Options(const Arguments& arguments) {
  actions::ChangeOptions options;
  options.way = arguments.inPlace ? actions::WriteWay::kInPlace
                : arguments.copy  ? actions::WriteWay::kCopy
                                  : actions::WriteWay::kByFileSystem;
  return options;
}

// Before a question: a container this user may not change is refused with the reason, so that
// nobody answers for nothing. False after saying why.
bool MayChange(const Arguments& arguments) {
  const vrx::Failure refused = actions::MayChange(NativePath(arguments.container));
  PrintFailure(refused, arguments.container);
  return !refused;
}

}  // namespace

int ImportCommand(const Arguments& arguments) {
  WorkingBuffer buffer;
  Listing listing;
  if (!ListWhole(arguments, buffer.Span(), listing)) return kFailure;
  const int count = static_cast<int>(arguments.files.size());
  // Writing over asks when any position it writes holds a recognised disk.
  if (arguments.rewrite && actions::AsksBeforeLoss(listing, arguments.position, count)) {
    if (!MayChange(arguments)) return kFailure;
    const actions::MessageText question =
        count == 1 ? actions::DataLossQuestion(arguments.position)
                   : actions::BatchDataLossQuestion(count, arguments.position);
    if (!ConfirmDataLoss(question, arguments.yes)) return kFailure;
  }
  actions::ImportRequest request;
  request.files = arguments.files;
  request.first = arguments.position;
  request.mode = arguments.rewrite ? vrx::rmReplace : vrx::rmInsert;
  // Writing over is decided on the listing: on another container it could destroy other disks.
  request.options = arguments.rewrite
                        ? actions::DecidedOn(listing, arguments.position, count, Options(arguments))
                        : Options(arguments);
  request.pathOf = [](const std::string& file) { return NativePath(file); };
  request.nameOf = [](const std::string& file) { return PathForMessage(file); };
  request.run = [&arguments](const auto& pass) {
    actions::ChangeResult result;
    {
      ProgressBar bar;
      result = pass(bar.Callback());
    }
    Tell(result, arguments);
    return result;
  };

  InterruptCatcher interrupts;
  const actions::ImportResult imported =
      actions::ImportFiles(NativePath(arguments.container), buffer.Span(), request);
  PrintFailure(imported.outcome.staging, arguments.container);
  PrintImportReport(imported.report);
  if (imported.report.cancelled) return Cancelled();
  // A change made but not made durable failed all the same.
  const bool failedAfterAll = imported.pass.made && imported.pass.failure;
  return imported.report.HasErrors() || failedAfterAll ? kFailure : kSuccess;
}

int CreateCommand(const Arguments& arguments) {
  // A new user starts a container from nothing: the blank disks go into an empty file.
  WorkingBuffer buffer;
  InterruptCatcher interrupts;
  actions::ChangeResult result;
  {
    ProgressBar bar;
    result =
        actions::CreateDisks(NativePath(arguments.container), buffer.Span(), arguments.position,
                             arguments.count, bar.Callback(), Options(arguments));
  }
  return Finish(result, arguments);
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
  if (actions::AsksBeforeLoss(listing, arguments.position, 1) &&
      (!MayChange(arguments) ||
       !ConfirmDataLoss(actions::DataLossQuestion(arguments.position), arguments.yes))) {
    return kFailure;
  }
  InterruptCatcher interrupts;
  // The position was checked, and the question asked, on the listing: only that container.
  actions::ChangeResult result;
  {
    ProgressBar bar;
    result = actions::Rewrite(
        NativePath(arguments.container), buffer.Span(), vrx::rmDelete, arguments.position, 0,
        bar.Callback(), actions::DecidedOn(listing, arguments.position, 1, Options(arguments)));
  }
  return Finish(result, arguments);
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
  actions::ChangeResult result;
  {
    ProgressBar bar;
    result = actions::MoveDisk(NativePath(arguments.container), arguments.position,
                               arguments.target, bar.Callback(), Options(arguments));
  }
  return Finish(result, arguments);
}

}  // namespace cli
