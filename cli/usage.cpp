// The help texts of `vrx`.
#include "cli/usage.h"

namespace cli {
namespace {

constexpr const char* kExitStatus =
    "Exit status: 0 success; 1 the operation failed, was refused or was not confirmed;\n"
    "2 wrong usage; 130 a rewrite cancelled with Ctrl+C (128 + the signal for SIGTERM or\n"
    "SIGHUP), the container as it was.\n";

const char* Details(Command command) {
  switch (command) {
    case Command::kList:
      return "Lists the virtual disks of CONTAINER, one line each, as the window lists them:\n"
             "position, name, label, geometry, flag and kind. A container shorter than one\n"
             "disk still shows position 0.\n"
             "\n"
             "  --json  an array of objects {position, kind (\"sdos\", \"fat12\" or \"unknown\"),\n"
             "          name, trimmedName, label, trimmedLabel, geometry, flag, sides (\"SS\" or\n"
             "          \" \" for SDOS, null otherwise), imageSize}, one a line, in this order;\n"
             "          texts in UTF-8, blanks kept (the trimmed ones drop the outer blanks)\n";
    case Command::kExport:
      return "Writes the disk image of the virtual disk at POSITION to the file OUTPUT, which is\n"
             "replaced if it exists. The image is as long as the disk's kind gives it (the\n"
             "imageSize of 'vrx list --json'); the container itself is never the OUTPUT.\n";
    case Command::kImport:
      return "Puts the image files FILE... into CONTAINER: the first at POSITION, the next at\n"
             "POSITION+1, and so on. Each image fills one disk area (the first 866304 bytes of\n"
             "the file, 0xE5 behind a shorter one) under a freshly stamped slot header.\n"
             "Without --rewrite each image is inserted, and the disks from its position on\n"
             "move up by one; a position past the last disk appends. A file that cannot be\n"
             "read is skipped, and keeps its position. Every file is read first; then all the\n"
             "images go into the container in one pass, and should it fail, none does. Files\n"
             "past position 4953 are not imported; the files left are named.\n"
             "\n"
             "  --rewrite  write over the disks at POSITION, POSITION+1, ... instead\n"
             "  --yes      write over recognised (SDOS or FAT12) disks without asking; without\n"
             "             it vrx asks on a terminal and refuses when no one can answer\n";
    case Command::kCreate:
      return "Inserts COUNT (default 1, at most 4954) empty virtual disks at POSITION; the disks\n"
             "from POSITION on move up. A position past the last disk appends. When CONTAINER\n"
             "does not exist, it is made, holding just the new disks.\n"
             "\n";
    case Command::kDelete:
      return "Removes the virtual disk at POSITION; the disks behind it move down by one.\n"
             "\n"
             "  --yes  delete a recognised (SDOS or FAT12) disk without asking; without it vrx\n"
             "         asks on a terminal and refuses when no one can answer\n";
    case Command::kMove:
      return "Moves the virtual disk at FROM so that it stands at TO afterwards; the disks in\n"
             "between move by one to make room. TO past the last disk moves it to the end.\n"
             "FROM must be a whole virtual disk of the container.\n";
    case Command::kVerify:
      return "Checks CONTAINER: its length, the number of whole virtual disks, a partial last\n"
             "disk, and each disk's kind (sdos, fat12 or unknown). Exits with 1 when the length\n"
             "is not a whole number of disks, or exceeds 4954 disks.\n";
  }
  return "";
}

// How a change is written: the options of the commands that change a container.
constexpr const char* kWays =
    "  --in-place  write the change where the container stands, its old bytes saved first in\n"
    "              CONTAINER.journal, when no disk moves: writing over disks, anything at or\n"
    "              past the end, deleting the last disk (the default on FAT and exFAT); any\n"
    "              other change is written as a copy\n"
    "  --copy      write a complete copy and rename it over CONTAINER (the default elsewhere)\n";

bool ChangesTheContainer(Command command) {
  return command == Command::kImport || command == Command::kCreate ||
         command == Command::kDelete;
}

}  // namespace

std::string OverallHelp() {
  return "Usage: vrx COMMAND CONTAINER [OPERANDS] [OPTIONS]\n"
         "\n"
         "Maintains a VRX container: up to 4954 virtual floppy disks of 866816 bytes each,\n"
         "at positions 0 to 4953. On a FAT or exFAT card, a change that moves no disk (writing\n"
         "over disks, anything at or past the end, deleting the last disk) is written in place:\n"
         "the bytes it replaces are saved first in CONTAINER.journal, and a change cut off is\n"
         "undone when the container is next opened. Any other change writes a complete copy\n"
         "(CONTAINER.new), makes it durable and renames it over CONTAINER. Either way the\n"
         "container is never left half changed. One change at a time: while another program\n"
         "changes the container, a change waits a moment, then is refused. Listing and export\n"
         "never wait.\n"
         "\n"
         "Commands:\n" +
         AllSynopses() +
         "\n"
         "'vrx COMMAND --help' explains one command. Long rewrites show their progress when\n"
         "standard error is a terminal; Ctrl+C cancels them cleanly. Errors are reported\n"
         "with the Czech texts of the Vrek Tools window.\n"
         "\n" +
         kExitStatus;
}

std::string CommandHelp(Command command) {
  return "Usage: " + Synopsis(command) + "\n\n" + Details(command) +
         (ChangesTheContainer(command) ? kWays : "") + "\nPOSITION, FROM and TO are 0 to 4953.\n" +
         kExitStatus;
}

std::string ShortUsage(std::optional<Command> command) {
  if (command) {
    return "Usage: " + Synopsis(*command) + "\nTry 'vrx " + CommandName(*command) +
           " --help' for more.\n";
  }
  return "Usage:\n" + AllSynopses() + "Try 'vrx --help' for more.\n";
}

}  // namespace cli
