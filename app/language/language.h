#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

class QTranslator;

namespace quarn {

// The window's languages. The German texts are the ones in the code; English
// comes from the translation embedded in the program.
enum class Language { German, English };

// "de" or "en", in any case, as the command line and the settings file name
// them; nullopt for anything else.
std::optional<Language> LanguageNamed(const QString& code);

// German when the desktop's languages (most wanted first, as
// QLocale::uiLanguages() lists them) name German before English, English
// otherwise. The command line's choice wins, then the settings file's
// value when it names a language.
Language ChooseLanguage(const QStringList& uiLanguages, std::optional<Language> commandLine,
                        const QString& setting);

// Puts the window's texts and those of Qt's own dialogs into a language for
// the whole application while it lives; needs the application object, and
// applies to the widgets made after it.
class Translations {
 public:
  explicit Translations(Language language);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  // False when the program's English is missing, which only a broken build
  // can cause; the window then stays German.
  bool Complete() const { return complete_; }

 private:
  bool Install(const QString& file, const QStringList& folders);

  std::vector<std::unique_ptr<QTranslator>> installed_;
  bool complete_ = true;
};

}  // namespace quarn
