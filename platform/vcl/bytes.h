// Inside the layer only: a Windows-1250 text kept byte for byte in a Qt property or item role.
#pragma once

#include <QByteArray>

#include "platform/vcl/sysutils.h"

namespace vcl {

inline QByteArray ToBytes(const AnsiString& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline AnsiString FromBytes(const QByteArray& bytes) {
  return AnsiString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace vcl
