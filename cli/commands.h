// The commands of `vrx`, each the window's command of the same name on the same core, and the
// exit status they end with.
#pragma once

#include "cli/arguments.h"

namespace cli {

// A rewrite cancelled by a signal ends with 128 + the signal, as shells count: 130 for Ctrl+C.
enum ExitStatus : int {
  kSuccess = 0,
  kFailure = 1,     // the operation failed, was refused or was not confirmed
  kWrongUsage = 2,  // the command line is wrong; nothing was touched
  kSignalBase = 128,
};

// Reading commands (inspect_commands.cpp).
int ListCommand(const Arguments& arguments);
int ExportCommand(const Arguments& arguments);
int VerifyCommand(const Arguments& arguments);

// Commands that look inside disks (disk_files_commands.cpp).
int FilesCommand(const Arguments& arguments);
int GetCommand(const Arguments& arguments);
int FindCommand(const Arguments& arguments);

// Changing commands (change_commands.cpp): each change is one rewrite of the core.
int ImportCommand(const Arguments& arguments);
int CreateCommand(const Arguments& arguments);
int DeleteCommand(const Arguments& arguments);
int MoveCommand(const Arguments& arguments);

// Commands that write FAT12 disks (disk_write_commands.cpp): format is one rewrite of the core,
// the others one change of a disk's sectors in place.
int FormatCommand(const Arguments& arguments);
int PutCommand(const Arguments& arguments);
int MkdirCommand(const Arguments& arguments);
int RmCommand(const Arguments& arguments);
int MvCommand(const Arguments& arguments);

}  // namespace cli
