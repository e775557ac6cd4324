#include "app/language/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace quarn {

std::optional<Language> LanguageNamed(const QString& code) {
  if (code.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0) return Language::German;
  if (code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0) return Language::English;
  return std::nullopt;
}

Language ChooseLanguage(const QStringList& uiLanguages, std::optional<Language> commandLine,
                        const QString& setting) {
  if (commandLine) return *commandLine;
  if (const std::optional<Language> set = LanguageNamed(setting.trimmed())) return *set;
  for (const QString& name : uiLanguages) {
    // "de", "de-AT", "de_CH", "en-GB": the language is the part before the region.
    const QString language = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (const std::optional<Language> found = LanguageNamed(language)) return *found;
  }
  return Language::English;
}

Translations::Translations(Language language) {
  if (language == Language::English) {
    complete_ = Install(QStringLiteral("quarn610_en"), {QStringLiteral(":/i18n")});
    return;
  }
  // Qt's dialogs speak English unless told otherwise. Where the system has
  // no German for them (Debian's qt6-translations-l10n; on Windows the
  // folder beside the program), they stay English.
  Install(QStringLiteral("qtbase_de"),
          {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
           QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))});
}

Translations::~Translations() {
  for (const auto& translator : installed_) QCoreApplication::removeTranslator(translator.get());
}

bool Translations::Install(const QString& file, const QStringList& folders) {
  auto translator = std::make_unique<QTranslator>();
  for (const QString& folder : folders) {
    if (translator->load(file, folder) && QCoreApplication::installTranslator(translator.get())) {
      installed_.push_back(std::move(translator));
      return true;
    }
  }
  return false;
}

}  // namespace quarn
