#include "app/window/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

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

// How a settings file looks on disk, so that writing it keeps it that way.
struct IniFormat {
  std::optional<QStringConverter::Encoding> utf16;  // with its byte order mark; else 8-bit
  bool crOnly = false;                              // lines end in CR alone (old Mac)
};

QByteArray EncodeIni(const QByteArray& text, const IniFormat& format) {
  QByteArray lines = text;
  if (format.crOnly) lines.replace('\n', '\r');
  if (!format.utf16) return lines;
  QStringEncoder encoder(*format.utf16);
  return encoder(QStringLiteral("\uFEFF") + QString::fromUtf8(lines));
}

// The file as the INI functions read it: 8-bit text (UTF-16 becomes UTF-8)
// with lines that end in LF or CR LF. nullopt when that could not be turned
// back into the same bytes (UTF-16 cut short or with a lone surrogate).
std::optional<QByteArray> DecodeIni(const QByteArray& file, IniFormat* format) {
  *format = IniFormat{};
  QByteArray text = file;
  if (file.startsWith("\xFF\xFE")) format->utf16 = QStringConverter::Utf16LE;
  if (file.startsWith("\xFE\xFF")) format->utf16 = QStringConverter::Utf16BE;
  if (format->utf16) {
    QStringDecoder decoder(*format->utf16, QStringConverter::Flag::ConvertInitialBom);
    text = QString(decoder(file.mid(2))).toUtf8();
  }
  format->crOnly = text.contains('\r') && !text.contains('\n');
  if (format->crOnly) text.replace('\r', '\n');
  if (EncodeIni(text, *format) != file) return std::nullopt;
  return text;
}

// Gives the replacement (fd) the original file's owner, group and mode: a
// file replaced by root (sudo) would otherwise lock its owner out.
bool KeepOwnerAndMode(int fd, const struct stat& original) {
#ifdef _WIN32
  return fd >= 0 && (original.st_mode & S_IFREG) != 0;  // no owners to keep
#else
  struct stat now {};
  if (fd < 0 || ::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != original.st_uid || now.st_gid != original.st_gid) &&
      ::fchown(fd, original.st_uid, original.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, original.st_mode & 07777) == 0;
#endif
}

bool SyncToDisk([[maybe_unused]] int fd) {
#ifdef _WIN32
  return true;  // QSaveFile::commit flushes the file's buffers to the disk itself
#else
  return ::fsync(fd) == 0;
#endif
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
  // As the profile functions read numbers: what follows the digits (a unit,
  // a comment written by hand) is left alone.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const QByteArray t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size() || !digit(t[i])) return false;
  long long magnitude = 0;
  for (; i < t.size() && digit(t[i]); ++i) {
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
  IniFormat format;
  const auto ini = data ? DecodeIni(*data, &format) : std::nullopt;
  if (!ini) return defaultValue;
  const QByteArray text = IniValue(*ini, kSettingsSection.toUtf8(), key.toUtf8());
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
  IniFormat format;
  struct stat original {};
  const bool exists = ::stat(QFile::encodeName(path_).constData(), &original) == 0;
  if (exists) {
    // Only ever replace a regular file we could read whole and write back as
    // it was: anything else (a device, a directory, a file too big, broken
    // UTF-16) stays untouched.
    const auto data = ReadSmallRegularFile(path_);
    const auto ini = data ? DecodeIni(*data, &format) : std::nullopt;
    if (!ini) return false;
    old = *ini;
  } else if (!QDir().mkpath(info.absolutePath())) {
    return false;
  }
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (exists && !KeepOwnerAndMode(file.handle(), original)) {
    file.cancelWriting();
    return false;
  }
  const QByteArray ini = IniWithValue(old, kSettingsSection.toUtf8(), key.toUtf8(), value.toUtf8());
  // QSaveFile's commit does not notice a final flush or sync that fails (a
  // full disk) and would rename a cut-off file over the settings.
  const QByteArray bytes = EncodeIni(ini, format);
  if (file.write(bytes) != bytes.size() || !file.flush() || !SyncToDisk(file.handle())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace quarn
