// The steps every changing command of `vrx` shares: how its change is written, the listing it
// is decided on, who may make it, and the exit status it ends with.
#pragma once

#include "actions/change.h"
#include "cli/arguments.h"
#include "cli/listing.h"

namespace cli {

// The options of the command's change (--in-place, --copy).
actions::ChangeOptions ChangeOptionsOf(const Arguments& arguments);

// The exit status of a command that ends with one change, after saying what it did first (a
// change cut off, undone) and what went wrong (a cancel: 128 + the signal).
int FinishChange(const actions::ChangeResult& result, const Arguments& arguments);

// The listing a change is decided on; false after saying why the container cannot be listed
// whole.
bool ListForChange(const Arguments& arguments, vrx::BufferSpan buffer, Listing& listing);

// Asked before a question: false after saying why this user may not change the container.
bool MayChangeContainer(const Arguments& arguments);

}  // namespace cli
