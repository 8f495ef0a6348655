// The command line of `vrx`: which command, on which container, with which operands and options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cli {

enum class Command {
  kList,
  kExport,
  kImport,
  kCreate,
  kDelete,
  kMove,
  kVerify,
  kFiles,
  kGet,
  kFind,
  kFormat,
  kPut,
  kMkdir,
  kRm,
  kMv,
};

// What one command is to do. Paths stay the bytes the shell gave (the file system's encoding).
struct Arguments {
  Command command = Command::kList;
  std::string container;
  int position = 0;                    // POSITION, or FROM of move
  int target = 0;                      // TO of move
  int count = 1;                       // COUNT of create
  std::string output;                  // OUTPUT of export and get, FOLDER of get --all
  std::vector<std::string> files;      // FILE... of import and put
  std::string diskPath;                // FOLDER of files and mkdir, PATH of get and mv: on the disk
  std::vector<std::string> diskPaths;  // PATH... of rm
  std::string newPath;                 // NEWPATH of mv
  std::string label;                   // --label L of format, in the terminal's encoding
  std::string toFolder = "/";          // --to FOLDER of put
  std::string pattern;                 // PATTERN of find, in the terminal's encoding
  bool json = false;
  bool rewrite = false;
  bool yes = false;
  bool all = false;        // get every file
  bool force = false;      // get may replace files
  bool inPlace = false;    // --in-place: the change written where the container stands
  bool copy = false;       // --copy: the change written as a copy renamed over it
  bool recursive = false;  // -r: rm removes folders with what they hold
};

// The outcome of reading the command line.
struct Parsed {
  enum class Kind {
    kRun,         // `arguments` holds a complete command
    kHelp,        // --help: overall, or about `command`
    kVersion,     // --version
    kUsageError,  // `error` says what is wrong; `command` when it was recognised
  };
  Kind kind = Kind::kUsageError;
  std::optional<Command> command;
  Arguments arguments;
  std::string error;  // UTF-8
};

// Reads the words after the program's name. Options may stand anywhere after the command;
// "--" ends them. Positions are decimal numbers from 0 to kLastPosition.
Parsed ParseArguments(std::span<const std::string> words);

// The command's name as typed, and its synopsis ("vrx list CONTAINER [--json]"; a command of
// two forms gives both, the second on a line of its own after "   or: ").
const char* CommandName(Command command);
std::string Synopsis(Command command);
// Every command's synopsis, one a line.
std::string AllSynopses();

}  // namespace cli
