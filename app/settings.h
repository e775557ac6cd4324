#pragma once

#include <QString>

namespace quarn {

// The settings file "QUARN610.INI", section "Quarn610". Reading never fails:
// a missing file, key or unreadable value gives the default. Writing keeps
// every other line of the file and replaces it atomically.
class Settings {
 public:
  explicit Settings(QString path);

  // $XDG_CONFIG_HOME/quarn610/QUARN610.INI (~/.config/... when unset).
  static QString DefaultPath();

  const QString& Path() const { return path_; }
  int ReadInt(const QString& key, int defaultValue) const;
  // False when the file could not be written; the caller carries on.
  bool WriteString(const QString& key, const QString& value);

 private:
  QString path_;
};

}  // namespace quarn
