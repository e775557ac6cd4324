#include "settings.h"

#include <utility>

// STUB: to be implemented.
namespace quarn {
Settings::Settings(QString path) : path_(std::move(path)) {}
QString Settings::DefaultPath() { return QStringLiteral("QUARN610.INI"); }
int Settings::ReadInt(const QString&, int defaultValue) const { return defaultValue; }
bool Settings::WriteString(const QString&, const QString&) { return false; }
}  // namespace quarn
