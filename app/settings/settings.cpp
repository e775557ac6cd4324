#include "app/settings/settings.h"

#include <algorithm>
#include <utility>

#include <QStandardPaths>

#include "device/adapters/adapter.h"

namespace quarn {

namespace {

constexpr int kDefaultPort = 2;
constexpr int kDefaultRefreshMs = 50;

QString Key(const char* name) {
  return QString::fromLatin1(name);
}

}  // namespace

int RefreshIntervalMs(int setting) {
  // The original platform's timers never ran faster than 10 ms either.
  constexpr int kFloorMs = 10;
  if (setting <= 0) return 0;
  return std::max(setting, kFloorMs);
}

Settings::Settings(QString path) : file_(path.isEmpty() ? DefaultPath() : std::move(path)) {}

QString Settings::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/quarn610/QUARN610.INI");
}

int Settings::PortNumber() const {
  return file_.ReadInt(Key(settings_key::kPort), kDefaultPort);
}

bool Settings::SetPortNumber(int number) {
  return file_.WriteString(Key(settings_key::kPort), QString::number(number));
}

int Settings::RefreshIntervalMs() const {
  return quarn::RefreshIntervalMs(
      file_.ReadInt(Key(settings_key::kRefreshInterval), kDefaultRefreshMs));
}

std::optional<std::uint32_t> Settings::SettleUs() const {
  const int stored = file_.ReadInt(Key(settings_key::kSettle), -1);
  if (stored < 0) return std::nullopt;
  return std::min(static_cast<std::uint32_t>(stored), kMaxSettleUs);
}

bool Settings::Bitbang() const {
  return file_.ReadInt(Key(settings_key::kBitbang), 0) == 1;
}

QString Settings::SaveFolder() const {
  return file_.ReadString(Key(settings_key::kSaveFolder));
}

QString Settings::LanguageCode() const {
  return file_.ReadString(Key(settings_key::kLanguage));
}

bool Settings::SetSaveFolder(const QString& folder) {
  if (folder.contains(u'\n') || folder.contains(u'\r')) return false;
  return file_.WriteString(Key(settings_key::kSaveFolder), folder);
}

}  // namespace quarn
