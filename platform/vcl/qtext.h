// Windows-1250 text where it meets Qt's widgets and dialogs.
#pragma once

#include <QString>
#include <optional>

#include "platform/vcl/sysutils.h"

namespace vcl {

QString ToQString(const AnsiString& text);

// For text that is only shown (list lines, the status line, messages): a byte that
// Windows-1250 leaves undefined shows as text::kUndefinedByteShown, one cell like any other,
// where ToQString (for paths and names) gives U+FFFD.
QString ToQStringForDisplay(const AnsiString& text);

// Nothing when `text` holds a character that Windows-1250 cannot represent.
std::optional<AnsiString> FromQString(const QString& text);

// A file name that Windows-1250 cannot represent. The program refuses such a file rather than
// open another in its place. Message names it as near as Windows-1250 comes; FileName is the
// real name, and Text() the message with it.
class EUnusableFileName : public Exception {
 public:
  explicit EUnusableFileName(const QString& fileName);
  QString Text() const;
  QString FileName;
};

// For a path a dialog or a drop returned: throws EUnusableFileName when the name cannot be
// represented, so that no other file is ever opened in its place.
AnsiString PathFromQString(const QString& path);

// For text that is only shown or read as text (a title, a message, a typed number): a character
// that Windows-1250 cannot represent becomes '?'. Never for a path.
AnsiString FromQStringLossy(const QString& text);

}  // namespace vcl
