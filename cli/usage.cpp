// The help texts of `vrx`.
#include "cli/usage.h"

namespace cli {
namespace {

// Closes OverallHelp and every CommandHelp page, so a change of the exit codes is told in one
// place. The signal rule by numbers: SIGINT is 2, so Ctrl+C gives 130; SIGTERM is 15 and gives
// 143; SIGHUP is 1 and gives 129. A command that uses 1 for a result of its own, as verify, files
// and find do, says so in its own text.
constexpr const char* kExitStatus =
    "Exit status: 0 success; 1 the operation failed, was refused or was not confirmed;\n"
    "2 wrong usage; 130 a rewrite cancelled with Ctrl+C (128 + the signal for SIGTERM or\n"
    "SIGHUP), the container as it was.\n";

// The body of one command's page, which CommandHelp puts between the synopsis and the shared
// ending. Each text ends its last line with a newline, because CommandHelp appends the next part
// directly. Sizes and limits (866304, 866816, 4953, 4954) are written out as digits, here and in
// the texts below, so they do not follow the constants of the container code and have to be
// changed by hand with them.
const char* Details(Command command) {
  // There is no default case, so a compiler that checks enum switches can point out a command
  // added without a text.
  switch (command) {
    // The three kind words are those KindName returns, and the verify and find texts repeat them.
    // Scripts read the JSON keys, their order and these words, so text and output have to change
    // together.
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
    // ImportBatch counts the position on after a failed load too: of three files from position 10
    // with the second unreadable, the first is staged for 10 and the third for 12. The 866304
    // bytes of an image and a 512-byte slot header make up the 866816 bytes of one disk.
    case Command::kImport:
      return "Puts the image files FILE... into CONTAINER: the first at POSITION, the next at\n"
             "POSITION+1, and so on. Each image fills one disk area (the first 866304 bytes of\n"
             "the file, 0xE5 behind a shorter one) under a freshly stamped slot header.\n"
             "Without --rewrite each image is inserted, and the disks from its position on\n"
             "move up by one; a position past the last disk appends. A file that cannot be\n"
             "read is skipped, and keeps its position. Every file is read first; then all the\n"
             "images go into the container in one pass, and should it fail, none does. Files\n"
             "past position 4953 are appended too; a batch that would make more than 4954\n"
             "disks is refused whole.\n"
             "\n"
             "  --rewrite  write over the disks at POSITION, POSITION+1, ... instead\n"
             "  --yes      write over recognised (SDOS or FAT12) disks without asking; without\n"
             "             it vrx asks on a terminal and refuses when no one can answer\n";
    // Ends with an empty line, unlike import and delete: this page has no options of its own, so
    // the blank line has to set kWays apart from the paragraph. The other two end in their option
    // list, which kWays simply continues.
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
    // TO is the position after the move: from 2 to 5, the disks at 3, 4 and 5 go down to 2, 3 and
    // 4; from 5 to 2, those at 2, 3 and 4 go up by one.
    case Command::kMove:
      return "Moves the virtual disk at FROM so that it stands at TO afterwards; the disks in\n"
             "between move by one to make room. TO past the last disk moves it to the end.\n"
             "FROM must be a whole virtual disk of the container.\n";
    case Command::kVerify:
      return "Checks CONTAINER: its length, the number of whole virtual disks, a partial last\n"
             "disk, and each disk's kind (sdos, fat12 or unknown), and names a copy that a\n"
             "change cut off left beside it. Exits with 1 when the length is not a whole number\n"
             "of disks, or exceeds 4954 disks.\n";
    case Command::kFiles:
      return "Lists the folder FOLDER (the root folder when it is left out) of the FAT12 disk at\n"
             "POSITION, one line per file or folder, as ls -l would: the attributes (d folder,\n"
             "r read-only, h hidden, s system, a archive), the size in bytes (<DIR> for a\n"
             "folder), the date and time of the last change and the name (the long name where\n"
             "there is one). FOLDER is a path on the disk, its parts apart by \"/\" or \"\\\", "
             "each\n"
             "the long or the short name; case does not count. A file is listed by itself.\n"
             "A damaged disk is listed as far as it can be read: the damaged entries are\n"
             "marked, what is wrong is said on standard error, and the exit status is 1.\n"
             "The files of D40/D80 disks cannot be shown.\n"
             "\n"
             "  --json  an object {position, label, folder, damaged, damage: [{path, problem}],\n"
             "          entries: [{name, shortName, path, folder, size, modified, attributes:\n"
             "          {readOnly, hidden, system, archive}, damage}]}; texts in UTF-8\n";
    // With "-" the file's bytes share no stream with the messages, since PrintError, PrintFailure
    // and the progress bar all write to standard error.
    case Command::kGet:
      return "Copies the file PATH of the FAT12 disk at POSITION to the file OUTPUT, or to a file\n"
             "of its name in the current folder or in the folder OUTPUT; OUTPUT \"-\" writes it\n"
             "to standard output; a device as OUTPUT (NUL, /dev/fd0) is written where it stands.\n"
             "With --all, copies every file of the disk into FOLDER (made when it is missing),\n"
             "its folders kept. Names from the disk are made safe: characters no file name may\n"
             "hold, and trailing dots and blanks, become \"_\", device names (CON, NUL, COM1...)\n"
             "get a \"_\" in front, a name too long for the system is cut before its extension,\n"
             "and nothing is ever written outside FOLDER. Where the folder holds a name already\n"
             "for another file of the disk (names that differ in case where it ignores case),\n"
             "\"name (2).ext\" is taken; every file written under another name is named. No file\n"
             "is replaced: when one is there already, nothing at all is written. The container\n"
             "and its journal and copy are never written. A damaged file is not copied (exit\n"
             "status 1).\n"
             "\n"
             "  --all    copy every file of the disk into FOLDER\n"
             "  --force  replace files that were there before (never a folder or a device, never\n"
             "           through a link, never a file of this copy)\n";
    // The example holds Czech letters as UTF-8, so this page depends on main passing help through
    // ToTerminal before it is written.
    case Command::kFind:
      return "Finds the disks of CONTAINER whose name or label, or the name of one of whose\n"
             "files or folders (the long name where there is one), matches PATTERN, and prints\n"
             "one line per match: the disk's list line, and for a file or a folder its path on\n"
             "the disk (\"/GAMES/PRINCE.EXE\", a folder's with \"/\" at the end). Case and\n"
             "diacritics do not count: \"hry\" finds \"Hry řeší\". A PATTERN without wildcards\n"
             "is found anywhere in a name; one with *, ? or [...] must match the whole name\n"
             "(\"*.exe\"). A PATTERN with \"/\" is matched with paths from the disk's root,\n"
             "beginning at any folder unless it begins with \"/\" (\"games/*.exe\"). Unknown\n"
             "disks have no name or label to match, and the files of D40/D80 disks cannot be\n"
             "searched. Exits with 0 when anything matched, 1 when nothing did.\n"
             "\n"
             "  --json  an array of objects {position, kind, name, label, line, match (\"disk\",\n"
             "          \"file\" or \"folder\"), path (null for a disk)}; texts in UTF-8\n";
  }
  // Reached only by a value outside the enumerators. It is an empty text and not a null pointer,
  // because CommandHelp adds the result to a std::string, which must not be given null.
  return "";
}

// How a change is written: the options of the commands that change a container.
constexpr const char* kWays =
    "  --in-place  write the change where the container stands, its old bytes saved first in\n"
    "              CONTAINER.journal, when no disk moves: writing over disks, anything at or\n"
    "              past the end, deleting the last disk (the default on FAT and exFAT); any\n"
    "              other change is written as a copy\n"
    "  --copy      write a complete copy and rename it over CONTAINER (the default elsewhere)\n";

// Decides only which pages get kWays, and is no test of whether a command writes: kMove is absent
// here, while Run in main.cpp counts it among the changes. A move shifts disks, and kWays offers
// writing in place only where no disk moves.
bool ChangesTheContainer(Command command) {
  return command == Command::kImport || command == Command::kCreate || command == Command::kDelete;
}

}  // namespace

// The figures fit together: 4954 disks of 866816 bytes are 4294206464 bytes, just below 4 GiB
// (4294967296), and one more disk would pass it. The promise that a cut-off change is undone at
// the next opening rests on Run, which calls OpenWithRecovery before every command, the reading
// ones included.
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
         "changes the container, a change waits a moment, then is refused. Listing never\n"
         "waits; an export waits a moment for a change in place of its disk to end.\n"
         "\n"
         "Commands:\n" +
         AllSynopses() +
         "\n"
         "'vrx COMMAND --help' explains one command; 'vrx --version' shows the version. Long\n"
         "rewrites show their progress when standard error is a terminal; Ctrl+C cancels\n"
         "them cleanly. Errors are reported with the Czech texts of the Vrek Tools window.\n"
         "\n" +
         kExitStatus;
}

std::string CommandHelp(Command command) {
  // The parentheses are needed, since + binds tighter than ?: and the whole sum would become the
  // condition. The newline before POSITION makes an empty line only because Details and kWays end
  // their own last lines.
  return "Usage: " + Synopsis(command) + "\n\n" + Details(command) +
         (ChangesTheContainer(command) ? kWays : "") + "\nPOSITION, FROM and TO are 0 to 4953.\n" +
         kExitStatus;
}

// main writes this text to standard error without ToTerminal, unlike the help pages, so it should
// stay plain ASCII. An empty `command` means that the wrong command line named no command to
// explain.
std::string ShortUsage(std::optional<Command> command) {
  if (command) {
    return "Usage: " + Synopsis(*command) + "\nTry 'vrx " + CommandName(*command) +
           " --help' for more.\n";
  }
  // AllSynopses has to end with a newline, or "Try" would run on behind the last synopsis.
  return "Usage:\n" + AllSynopses() + "Try 'vrx --help' for more.\n";
}

}  // namespace cli
