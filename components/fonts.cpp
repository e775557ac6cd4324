#include "components/fonts.h"

#include <QFont>
#include <QStringList>

namespace quarn {

void InstallFontSubstitutions() {
  const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
  QFont::insertSubstitutions(QStringLiteral("Arial"), sans);
}

}  // namespace quarn
