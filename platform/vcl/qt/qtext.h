// Inside the Qt wing only: the framework's text where it meets Qt's widgets and dialogs.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/vcl/sysutils.h"

namespace vcl {

// Windows-1250 for names and paths: a byte the code page leaves undefined becomes U+FFFD.
QString ToQString(const AnsiString& text);
// For text that is only shown (list lines, the status line, captions): a byte that Windows-1250
// leaves undefined shows as text::kUndefinedByteShown, one cell like any other.
QString ToQStringForDisplay(const AnsiString& text);

inline QString ToQString(const WideString& text) {
  return QString::fromStdU16String(text);
}

inline WideString ToWide(const QString& text) {
  return text.toStdU16String();
}

// A Windows-1250 text kept byte for byte in a Qt property or item role.
inline QByteArray ToBytes(const AnsiString& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline AnsiString FromBytes(const QByteArray& bytes) {
  return AnsiString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace vcl
