// The steps every changing command of `vrx` shares: how its change is written, how the
// journal of a change cut off meanwhile is told, and the exit status it ends with.
#pragma once

#include "cli/arguments.h"
#include "cli/listing.h"
#include "container/rewrite.h"

namespace cli {

// The options of the command's change (--in-place, --copy; a change undone meanwhile told).
vrx::ChangeOptions ChangeOptionsOf(const Arguments& arguments);

// The exit status of a command that ends with one change, after saying what went wrong (a
// cancel: 128 + the signal).
int FinishChange(const vrx::Failure& failure, const Arguments& arguments);

// The listing a change is decided on; false after saying why the container cannot be listed
// whole.
bool ListForChange(const Arguments& arguments, vrx::BufferSpan buffer, Listing& listing);

// Asked before a question: false after saying why this user may not change the container.
bool MayChangeContainer(const Arguments& arguments);

// The options of a change decided on `listing` that overwrites or removes `count` disks from
// `first` on: only that container, with those disks as listed.
vrx::ChangeOptions ChangeOptionsDecidedOn(const Arguments& arguments, const Listing& listing,
                                          int first, int count);

}  // namespace cli
