// Windows-1250 text where it meets Qt's widgets and dialogs.
#pragma once

#include <QString>
#include <optional>

#include "platform/vcl/sysutils.h"

namespace vcl {

QString ToQString(const AnsiString& text);

// Nothing when `text` holds a character that Windows-1250 cannot represent.
std::optional<AnsiString> FromQString(const QString& text);

// For a path a dialog or a drop returned: throws Exception with a clear message when the name
// cannot be represented, so that no other file is ever opened in its place.
AnsiString PathFromQString(const QString& path);

// For text that is only shown or read as text (a title, a message, a typed number): a character
// that Windows-1250 cannot represent becomes '?'. Never for a path.
AnsiString FromQStringLossy(const QString& text);

}  // namespace vcl
