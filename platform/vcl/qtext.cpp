// Windows-1250 text converted where it meets Qt, through the program's one codec.
#include "platform/vcl/qtext.h"

#include <QByteArray>

#include "platform/text/cp1250.h"

namespace vcl {
namespace {

// Borrows the bytes without copying, so the view is valid only while `bytes` lives. The callers
// pass a temporary from toUtf8(), which lasts to the end of the full expression: convert there,
// and never keep the view in a variable.
std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The explicit size carries zero bytes inside the text across instead of ending at the first.
QString FromUtf8(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

QString ToQString(const AnsiString& text) {
  return FromUtf8(text::Cp1250ToUtf8(text));
}

QString ToQStringForDisplay(const AnsiString& text) {
  return FromUtf8(text::Cp1250ToUtf8ForDisplay(text));
}

std::optional<AnsiString> FromQString(const QString& text) {
  return text::Utf8ToCp1250(View(text.toUtf8()));
}

namespace {

QString UnusableNameText(const QString& name) {
  return QStringLiteral("Cannot use the file ") + name +
         QStringLiteral(": its name has characters that Windows-1250 cannot represent.");
}

}  // namespace

// The base is built before FileName, so the message must come from the parameter. For "日.d80"
// Message names "?.d80", while Text() rebuilds the sentence from the intact FileName.
EUnusableFileName::EUnusableFileName(const QString& fileName)
    : Exception(FromQStringLossy(UnusableNameText(fileName))), FileName(fileName) {}

QString EUnusableFileName::Text() const {
  return UnusableNameText(FileName);
}

AnsiString PathFromQString(const QString& path) {
  if (auto converted = FromQString(path)) return *std::move(converted);
  throw EUnusableFileName(path);
}

AnsiString FromQStringLossy(const QString& text) {
  return text::Utf8ToCp1250Lossy(View(text.toUtf8()));
}

}  // namespace vcl
