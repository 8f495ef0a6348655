// Windows-1250 text converted where it meets Qt, through the program's one codec.
#include "platform/vcl/qt/qtext.h"

#include "platform/text/cp1250.h"

namespace vcl {
namespace {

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

}  // namespace vcl
