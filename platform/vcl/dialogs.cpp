// The file dialogs and the input prompt, as requests to the modal seam.
#include "platform/vcl/dialogs.h"

#include <QStringList>

#include "platform/vcl/modal.h"
#include "platform/vcl/qtext.h"

namespace vcl {
namespace {

// "description|mask;mask|..." to Qt's "description (mask mask)". "*.*" means every file, but Qt
// matches it only against names with a dot, so it becomes "*". A trailing description without
// a mask is ignored.
QStringList NameFilters(const AnsiString& filter) {
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& mask : masks) {
      mask = mask.trimmed();
      if (mask == QLatin1String("*.*")) mask = QStringLiteral("*");
    }
    result << parts.at(i) + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

}  // namespace

bool TOpenDialog::Execute() {
  return Run(false);
}

bool TSaveDialog::Execute() {
  return Run(true);
}

bool TOpenDialog::Run(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.initialDir = ToQString(InitialDir);
  request.fileName = ToQString(FileName);
  request.nameFilters = NameFilters(Filter);
  request.defaultSuffix = ToQString(DefaultExt);
  request.fileMustExist = Options.contains(ofFileMustExist);
  request.overwritePrompt = Options.contains(ofOverwritePrompt);
  request.showHidden = Options.contains(ofForceShowHidden);
  const std::optional<QString> chosen = Modal().FileDialog(request);
  if (!chosen) return false;
  FileName = PathFromQString(*chosen);  // throws before FileName changes
  return true;
}

// The value is text, not a path: a character outside the code page becomes '?', which the
// number conversion then refuses with the text shown.
bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& Value) {
  InputRequest request;
  request.caption = ToQString(ACaption);
  request.prompt = ToQString(APrompt);
  request.value = ToQString(Value);
  request.maxLength = 255;
  const std::optional<QString> answer = Modal().InputQuery(request);
  if (!answer) return false;
  Value = FromQStringLossy(*answer);
  return true;
}

}  // namespace vcl
