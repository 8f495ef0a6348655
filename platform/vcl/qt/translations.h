// Inside the Qt wing only: Qt's own texts (the buttons of the message boxes, the file dialogs) in
// Czech for a Czech user.
#pragma once

class QLocale;
class QTranslator;

// When the first language of `locale` (the user's language for messages) is Czech, loads Qt's
// Czech translation (qtbase_cs.qm from Qt's translations folder, Debian's
// qt6-translations-l10n) into the running QApplication and returns it (owned by the
// application). Any other language, or no translation installed: Qt's texts stay as they are,
// and nothing is returned.
namespace vcl {

QTranslator* InstallQtTranslations(const QLocale& locale);

}  // namespace vcl
