// Reading a FAT12 disk of the container for the commands on its files.
#include "cli/disk_reading.h"

#include "actions/disk_files.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "diskimage/fat12_problem.h"
#include "platform/text/utf8.h"

namespace cli {

namespace fat12 = diskimage::fat12;
using diskimage::DiskFiles;
using diskimage::DiskFilesStatus;

// Works by whole code points, so a multi-byte letter is kept or replaced as one: the bytes "a",
// 0x1B, "b" come out as "a?b".
std::string Printable(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto cp = text::NextUtf8(utf8, pos);
    // On a failed decode the step is made here, so that the loop gets past a malformed byte
    // instead of trying it again.
    if (!cp) ++pos;
    if (!cp || text::IsInvisibleControl(*cp)) {
      out.push_back('?');
    } else {
      text::AppendUtf8(out, *cp);
    }
  }
  return out;
}

std::string AtPosition(int position) {
  return "position " + std::to_string(position);
}

std::optional<DiskFiles> ReadFat12Disk(const Arguments& arguments) {
  DiskFiles files = diskimage::ReadDiskFiles(NativePath(arguments.container), arguments.position);
  switch (files.status) {
    case DiskFilesStatus::kRead:
      // A disk that was read may still have no usable volume. The message then takes the first
      // damage, so a tree without a volume must hold at least one entry there: front() on an empty
      // list is undefined.
      if (!files.tree.volume) {
        PrintError(AtPosition(arguments.position) + ": " +
                   actions::DamageText(files.tree.damage.front()) +
                   ", so its files cannot be shown.");
        return std::nullopt;
      }
      // Damage in a tree that has a volume does not stop the reading; it stays in the result for
      // the caller.
      return files;
    case DiskFilesStatus::kCannotOpen:
      PrintFailure({vrx::FailureKind::kOpenContainer}, arguments.container);
      break;
    case DiskFilesStatus::kReadFailed:
      PrintFailure({vrx::FailureKind::kReadContainer}, arguments.container);
      break;
    case DiskFilesStatus::kNoDisk:
      PrintError(AtPosition(arguments.position) + " holds no virtual disk.");
      break;
    case DiskFilesStatus::kSdos:
    case DiskFilesStatus::kNotFat12:
      PrintError(AtPosition(arguments.position) + ": " +
                 std::string(actions::NoFilesReason(files.disk.kind)) + ".");
      break;
  }
  // Each failing case has printed its message before it comes here, so callers such as ChangeDisk
  // return failure without a second one.
  return std::nullopt;
}

}  // namespace cli
