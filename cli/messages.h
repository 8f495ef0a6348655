// What `vrx` says on standard error: the core's failures in the window's Czech texts, and its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "actions/texts.h"
#include "container/failure.h"

namespace cli {

// The window's message for `failure` about the file `nativePath` (as the shell gave it), as
// "vrx: caption: text". Nothing for a failure without a message (none, cancelled).
void PrintFailure(const vrx::Failure& failure, std::string_view nativePath);

// The window's note (a warning: nothing is lost) about the container `nativePath`, as
// "vrx: caption: text".
void PrintNote(const actions::Note& note, std::string_view nativePath);

// The window's report after an import (its paths and notes in Windows-1250): the files that could
// not be read, those a stopped batch did not import, the images taken only in part. Nothing when
// there is nothing to tell.
void PrintImportReport(const actions::ImportReport& report);

// A message of the command line's own (UTF-8), as "vrx: text".
void PrintError(std::string_view utf8);

}  // namespace cli
