// The commands that read a container: list, export and verify.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "actions/open.h"
#include "cli/commands.h"
#include "cli/json_listing.h"
#include "cli/listing.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "platform/console/console.h"

namespace cli {
namespace {

void PrintOut(const std::string& text) {
  console::Write(console::Stream::kOutput, text);
}

}  // namespace

int ListCommand(const Arguments& arguments) {
  WorkingBuffer buffer;
  vrx::ScanResult scan;
  if (arguments.json) {
    const Listing listing = ListContainer(arguments.container, buffer.Span());
    scan = listing.scan;
    if (scan.opened) PrintOut(ListingJson(listing.disks));
  } else {
    // Each line goes out as it is found: nothing grows with the container.
    scan = EachListed(arguments.container, buffer.Span(), [](const ListedDisk& listed) {
      PrintOut(Cp1250ToTerminal(listed.line) + "\n");
    });
  }
  // A read that failed on the way, or a file longer than any container: the lines before
  // stand, as in the window.
  PrintFailure(scan.listing, arguments.container);
  return scan.listing ? kFailure : kSuccess;
}

int ExportCommand(const Arguments& arguments) {
  WorkingBuffer buffer;
  vrx::ScanRequest request;
  request.exportPosition = arguments.position;
  request.exportPath = NativePath(arguments.output);
  const Listing listing = ListContainer(arguments.container, buffer.Span(), request);
  const vrx::ScanResult& scan = listing.scan;
  if (scan.listing) {
    PrintFailure(scan.listing, arguments.container);
  } else if (!scan.copied && !scan.exported) {
    // No list line there, or the line of a container shorter than one probe: the window
    // exports nothing either.
    PrintError("position " + std::to_string(arguments.position) +
               " holds no virtual disk: nothing was exported.");
  }
  PrintFailure(scan.exported, arguments.output);
  return scan.listing || !scan.copied || scan.exported ? kFailure : kSuccess;
}

int VerifyCommand(const Arguments& arguments) {
  WorkingBuffer buffer;
  const Listing listing = ListContainer(arguments.container, buffer.Span());
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(NativePath(arguments.container), error);
  if (!listing.scan.opened || error) {
    PrintFailure({vrx::FailureKind::kOpenContainer}, arguments.container);
    return kFailure;
  }
  const std::uint64_t whole = length / vrx::kSlotSize;
  const std::uint64_t partial = length % vrx::kSlotSize;

  std::printf("length:        %ju bytes\n", length);
  std::printf("whole disks:   %ju\n", static_cast<std::uintmax_t>(whole));
  if (partial == 0) {
    std::printf("partial disk:  none\n");
  } else {
    std::printf("partial disk:  %ju of %ju bytes at position %ju\n",
                static_cast<std::uintmax_t>(partial), static_cast<std::uintmax_t>(vrx::kSlotSize),
                static_cast<std::uintmax_t>(whole));
  }
  // The scan identifies every virtual disk whose first bytes are there, a partial one too.
  for (int position = 0; position < listing.scan.diskCount; ++position) {
    const ListedDisk& listed = listing.disks[static_cast<std::size_t>(position)];
    std::printf("%6d  %s%s\n", position, KindName(listed.disk.kind),
                static_cast<std::uint64_t>(position) == whole ? " (partial)" : "");
  }
  std::fflush(stdout);

  const bool tooLong = length > vrx::kMaxContainerSize;
  if (partial != 0) {
    PrintError("the length is not a whole number of virtual disks of " +
               std::to_string(vrx::kSlotSize) + " bytes.");
  }
  if (tooLong) {
    PrintError("more than " + std::to_string(vrx::kMaxDisks) +
               " virtual disks: longer than the largest container (" +
               std::to_string(vrx::kMaxContainerSize) + " bytes).");
  }
  if (const std::optional<actions::Note> copy =
          actions::LeftoverCopy(NativePath(arguments.container))) {
    PrintNote(*copy, arguments.container);
  }
  // A file longer than any container was said above, in so many words.
  if (listing.scan.listing.kind != vrx::FailureKind::kTooManyDisks) {
    PrintFailure(listing.scan.listing, arguments.container);
  }
  return partial != 0 || tooLong || listing.scan.listing ? kFailure : kSuccess;
}

}  // namespace cli
