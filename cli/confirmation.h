// Asking before a recognised virtual disk is lost: on a terminal, or through --yes in a script.
#pragma once

#include "actions/texts.h"
#include "container/failure.h"

namespace cli {

// Whether the command may go on. With `yes` it may, unasked. Otherwise, when standard input is a
// terminal, the question is put on standard error and only "y" or "yes" lets it go on; when it
// is not a terminal, the command is refused with a message that names --yes.
bool ConfirmDataLoss(const actions::MessageText& question, bool yes);

}  // namespace cli
