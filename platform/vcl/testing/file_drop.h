// For window tests: a drop of files on a form, delivered as the real drag and drop delivers it.
#pragma once

#include <QList>
#include <QUrl>

#include "platform/vcl/forms.h"

namespace vcl {

// Sends a drag enter, a drag move and a drop of `urls` to the form's window, then delivers
// the posted WM_DROPFILES, so that the form's Dispatch has run when this returns. True when
// the window took the drop (some URL was a local file and the form accepts drops).
bool SimulateFileDrop(TForm& form, const QList<QUrl>& urls);

}  // namespace vcl
