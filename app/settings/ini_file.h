#pragma once

#include <QByteArray>
#include <QString>

namespace quarn {

// The settings file "QUARN610.INI", section "Quarn610", key by key as text
// (Settings reads and writes each key the program knows). Reading never fails:
// a missing file, key or unreadable value gives the default. Files in UTF-16
// (with or without a byte order mark) and with CR-only line ends are
// understood. Writing keeps every other line of the file, its encoding and
// line ends, and its owner, group and mode (on Windows its attributes), and
// replaces it atomically; a file it cannot read back as it is stays untouched.
class IniFile {
 public:
  explicit IniFile(QString path);

  const QString& Path() const { return path_; }
  // A value without a leading decimal integer counts as missing; one beyond
  // the 32-bit range saturates.
  int ReadInt(const QString& key, int defaultValue) const;
  // The value as text (UTF-8), without surrounding blanks; empty when the
  // file or the key is missing.
  QString ReadString(const QString& key) const;
  // False when the file could not be written; the caller carries on.
  bool WriteString(const QString& key, const QString& value);

 private:
  QString path_;
};

inline const QString kSettingsSection = QStringLiteral("Quarn610");

// The text of an INI file with key=value set in section, every other line
// kept byte for byte; the section is appended when missing.
QByteArray IniWithValue(const QByteArray& ini, const QByteArray& section, const QByteArray& key,
                        const QByteArray& value);
// The value text of key in section, or null when there is none.
QByteArray IniValue(const QByteArray& ini, const QByteArray& section, const QByteArray& key);
// The decimal integer at the start of text (after blanks and an optional
// sign; whatever follows the digits is ignored), saturated to 32 bits; false
// when text does not start with one.
bool ParseDecimalInt(const QByteArray& text, int* value);

}  // namespace quarn
