// Qt's own texts (the buttons of the message boxes, the file dialogs) in Czech for a Czech user,
// and as Qt has them for everyone else.
#include "platform/vcl/qt/translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace vcl {
namespace {

// The Yes, No and Cancel of the data-loss question, and a file dialog's texts, as Qt shows
// them once the translations for `locale` are installed.
struct QtTexts {
  QString yes;
  QString no;
  QString cancel;
  QString lookIn;  // the open dialog's "Look in:" label
};

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

QtTexts ShownUnder(const QLocale& locale, bool& loaded) {
  QTranslator* translator = InstallQtTranslations(locale);
  loaded = translator != nullptr;
  QMessageBox box(QMessageBox::Warning, "caption", "text",
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QLabel* lookIn = dialog.findChild<QLabel*>("lookInLabel");
  QtTexts texts{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
                box.button(QMessageBox::Cancel)->text(), lookIn ? lookIn->text() : "(none)"};
  if (translator) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  return texts;
}

bool CzechTranslationInstalled() {
  QTranslator probe;
  return probe.load(QLocale(QLocale::Czech, QLocale::Czechia), "qtbase", "_",
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

TEST(QtTranslations, CzechUserGetsCzechButtonsAndDialogs) {
  if (!CzechTranslationInstalled()) {
    GTEST_SKIP() << "Qt's Czech translation (qt6-translations-l10n) is not installed";
  }
  bool loaded = false;
  const QtTexts texts = ShownUnder(QLocale(QLocale::Czech, QLocale::Czechia), loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(texts.yes, U("&Ano"));
  EXPECT_EQ(texts.no, U("&Ne"));
  EXPECT_EQ(texts.cancel, U("Zrušit"));
  EXPECT_EQ(texts.lookIn, U("Hledat v:"));
}

// Qt's texts stay as they are for everyone else, also where Qt has a translation.
TEST(QtTranslations, OtherUsersKeepQtsTexts) {
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                QLocale(QLocale::German, QLocale::Germany),
                                QLocale(QLocale::Slovak, QLocale::Slovakia), QLocale::c()}) {
    SCOPED_TRACE(locale.name().toStdString());
    bool loaded = true;
    const QtTexts texts = ShownUnder(locale, loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(texts.yes, "&Yes");
    EXPECT_EQ(texts.no, "&No");
    EXPECT_EQ(texts.cancel, "Cancel");
    EXPECT_EQ(texts.lookIn, "Look in:");
  }
}

}  // namespace
}  // namespace vcl
