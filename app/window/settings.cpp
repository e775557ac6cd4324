#include "app/window/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <climits>
#include <optional>
#include <utility>

namespace quarn {

namespace {

// A settings file is a few lines; anything larger is not ours to read, and a
// cap keeps a path like /dev/zero from eating memory.
constexpr qint64 kMaxFileBytes = 1 << 20;

// The line without its CR and without the byte order mark some editors put
// at the start of a file.
QByteArray WithoutCr(const QByteArray& line) {
  const QByteArray text = line.startsWith("\xEF\xBB\xBF") ? line.mid(3) : line;
  return text.endsWith('\r') ? text.chopped(1) : text;
}

// The name of a section header line, or nullopt.
std::optional<QByteArray> SectionName(const QByteArray& line) {
  const QByteArray t = WithoutCr(line).trimmed();
  if (!t.startsWith('[')) return std::nullopt;
  const qsizetype close = t.indexOf(']');
  if (close < 0) return std::nullopt;
  return t.mid(1, close - 1).trimmed();
}

bool SameName(const QByteArray& a, const QByteArray& b) {
  // The Windows profile functions ignore case in names.
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key of a key=value line, or nullopt for comments and other lines.
std::optional<QByteArray> KeyName(const QByteArray& line) {
  const QByteArray t = WithoutCr(line).trimmed();
  if (t.isEmpty() || t.startsWith(';') || t.startsWith('#')) return std::nullopt;
  const qsizetype eq = t.indexOf('=');
  if (eq <= 0) return std::nullopt;
  return t.left(eq).trimmed();
}

struct KeyPlace {
  qsizetype line = -1;        // the key's line, -1 when missing
  qsizetype sectionEnd = -1;  // line after the section's last non-blank line
};

KeyPlace FindKey(const QList<QByteArray>& lines, const QByteArray& section, const QByteArray& key) {
  KeyPlace place;
  bool inSection = false;
  bool firstSectionDone = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i])) {
      if (inSection) firstSectionDone = true;
      inSection = SameName(*name, section);
      if (inSection && !firstSectionDone) place.sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!firstSectionDone && !WithoutCr(lines[i]).trimmed().isEmpty()) place.sectionEnd = i + 1;
    const auto name = KeyName(lines[i]);
    if (name && SameName(*name, key)) {
      place.line = i;
      return place;
    }
  }
  return place;
}

std::optional<QByteArray> ReadSmallRegularFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > kMaxFileBytes) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = file.read(kMaxFileBytes + 1);
  if (data.size() > kMaxFileBytes) return std::nullopt;
  return data;
}

}  // namespace

QByteArray IniValue(const QByteArray& ini, const QByteArray& section, const QByteArray& key) {
  const QList<QByteArray> lines = ini.split('\n');
  const KeyPlace place = FindKey(lines, section, key);
  if (place.line < 0) return QByteArray();
  const QByteArray t = WithoutCr(lines[place.line]);
  QByteArray value = t.mid(t.indexOf('=') + 1).trimmed();
  if (value.isNull()) value = QByteArray("");
  return value;
}

QByteArray IniWithValue(const QByteArray& ini, const QByteArray& section, const QByteArray& key,
                        const QByteArray& value) {
  QList<QByteArray> lines = ini.split('\n');
  const bool crlf = ini.contains("\r\n");
  const QByteArray cr = crlf ? QByteArray("\r") : QByteArray();
  const KeyPlace place = FindKey(lines, section, key);
  if (place.line >= 0) {
    // Keep the key as it is spelled in the file.
    const QByteArray& line = lines[place.line];
    const QByteArray lineCr = line.endsWith('\r') ? QByteArray("\r") : QByteArray();
    lines[place.line] = line.left(line.indexOf('=') + 1) + value + lineCr;
    return lines.join('\n');
  }
  const QByteArray entry = key + '=' + value + cr;
  if (place.sectionEnd >= 0) {
    lines.insert(place.sectionEnd, entry);
    return lines.join('\n');
  }
  // A new section at the end; the last line of a file need not end in a
  // newline, so the text may need one first.
  QByteArray out = ini;
  if (!out.isEmpty() && !out.endsWith('\n')) out += cr + '\n';
  out += '[' + section + ']' + cr + '\n' + entry + '\n';
  return out;
}

bool ParseDecimalInt(const QByteArray& text, int* value) {
  const QByteArray t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return false;
  long long magnitude = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    magnitude = std::min(magnitude * 10 + (t[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  const long long v = negative ? -magnitude : std::min(magnitude, static_cast<long long>(INT_MAX));
  *value = static_cast<int>(v);
  return true;
}

int RefreshIntervalMs(int setting) {
  // The original platform's timers never ran faster than 10 ms either.
  constexpr int kFloorMs = 10;
  if (setting <= 0) return 0;
  return std::max(setting, kFloorMs);
}

Settings::Settings(QString path) : path_(path.isEmpty() ? DefaultPath() : std::move(path)) {}

QString Settings::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/quarn610/QUARN610.INI");
}

int Settings::ReadInt(const QString& key, int defaultValue) const {
  const auto data = ReadSmallRegularFile(path_);
  if (!data) return defaultValue;
  const QByteArray text = IniValue(*data, kSettingsSection.toUtf8(), key.toUtf8());
  int value = 0;
  return ParseDecimalInt(text, &value) ? value : defaultValue;
}

QString Settings::ReadString(const QString& key) const {
  const auto data = ReadSmallRegularFile(path_);
  if (!data) return QString();
  return QString::fromUtf8(IniValue(*data, kSettingsSection.toUtf8(), key.toUtf8()));
}

bool Settings::WriteString(const QString& key, const QString& value) {
  const QFileInfo info(path_);
  QByteArray old;
  if (info.exists()) {
    // Only ever replace a regular file we could read whole: anything else
    // (a device, a directory, a file too big) stays untouched.
    const auto data = ReadSmallRegularFile(path_);
    if (!data) return false;
    old = *data;
  } else if (!QDir().mkpath(info.absolutePath())) {
    return false;
  }
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(IniWithValue(old, kSettingsSection.toUtf8(), key.toUtf8(), value.toUtf8()));
  return file.commit();
}

}  // namespace quarn
