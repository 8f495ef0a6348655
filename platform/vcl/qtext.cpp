// Windows-1250 text converted where it meets Qt, through the program's one codec.
#include "platform/vcl/qtext.h"

#include <QByteArray>

#include "platform/text/cp1250.h"

namespace vcl {
namespace {

std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

QString ToQString(const AnsiString& text) {
  const std::string utf8 = text::Cp1250ToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<AnsiString> FromQString(const QString& text) {
  return text::Utf8ToCp1250(View(text.toUtf8()));
}

AnsiString PathFromQString(const QString& path) {
  if (auto converted = FromQString(path)) return *std::move(converted);
  throw Exception("Cannot use the file " + FromQStringLossy(path) +
                  ": its name has characters that Windows-1250 cannot represent.");
}

AnsiString FromQStringLossy(const QString& text) {
  return text::Utf8ToCp1250Lossy(View(text.toUtf8()));
}

}  // namespace vcl
