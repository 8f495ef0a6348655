// Qt's own texts in Czech for a Czech user.
#include "platform/vcl/qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace vcl {

QTranslator* InstallQtTranslations(const QLocale& locale) {
  // The program's own texts are English and Czech: Qt's follow only a Czech user.
  const QLocale language(locale.uiLanguages().value(0, locale.name()));
  if (language.language() != QLocale::Czech) return nullptr;
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load(language, "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return nullptr;
  }
  QCoreApplication::installTranslator(translator.get());
  return translator.release();
}

}  // namespace vcl
