#include <climits>
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/settings/ini_file.h"
#include "app/settings/settings.h"
#include "device/adapters/adapter.h"
#include "tests/app/scoped_env.h"
#include "tests/support/in_child.h"

namespace quarn {
namespace {

struct IntCase {
  const char* text;
  bool ok;
  int value;
};

TEST(ParseDecimalInt, TakesTheLeadingDecimalIntegerAndSaturates) {
  const IntCase cases[] = {
      {"50", true, 50},
      {"  50 ", true, 50},
      {"\t3\r", true, 3},
      {"-5", true, -5},
      {"+7", true, 7},
      {"007", true, 7},
      {"99999999999", true, INT_MAX},
      {"-99999999999", true, INT_MIN},
      {"2147483647", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      // What follows the digits is the user's own: a unit, a comment.
      {"50ms", true, 50},
      {"3 ; Port", true, 3},
      {"200 ; ms", true, 200},
      {"5 0", true, 5},
      {"0x32", true, 0},
      {"1e3", true, 1},
      {"3.5", true, 3},
      {"-12abc", true, -12},
      // Without leading digits the value is missing.
      {"", false, 0},
      {"-", false, 0},
      {"abc", false, 0},
      {"; 3", false, 0},
      {"+ 5", false, 0},
      {"--5", false, 0},
      {".5", false, 0},
  };
  for (const IntCase& c : cases) {
    int value = -12345;
    EXPECT_EQ(ParseDecimalInt(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(RefreshIntervalMs, ZeroAndBelowMeanNoRefreshAndNothingFiresFasterThan10ms) {
  const std::pair<int, int> cases[] = {{0, 0},  {-1, 0},  {INT_MIN, 0}, {1, 10},
                                       {9, 10}, {10, 10}, {50, 50},     {INT_MAX, INT_MAX}};
  for (const auto& [setting, interval] : cases)
    EXPECT_EQ(RefreshIntervalMs(setting), interval) << setting;
}

struct IniCase {
  const char* name;
  const char* before;
  const char* after;  // after writing COM=2
};

TEST(IniWithValue, ReplacesOrAddsTheKeyAndKeepsEveryOtherLine) {
  const IniCase cases[] = {
      {"empty file", "", "[Quarn610]\nCOM=2\n"},
      {"key replaced", "[Quarn610]\nCOM=3\nTimer1=20\n", "[Quarn610]\nCOM=2\nTimer1=20\n"},
      {"spelling and blanks before = kept", "[quarn610]\n  com =3\n", "[quarn610]\n  com =2\n"},
      {"other sections and comments kept",
       "; my box\n[Other]\nCOM=9\n\n[Quarn610]\n# note\nTimer1=100\nCOM=1\n[Tail]\nx=y\n",
       "; my box\n[Other]\nCOM=9\n\n[Quarn610]\n# note\nTimer1=100\nCOM=2\n[Tail]\nx=y\n"},
      {"key added at the end of its section", "[Quarn610]\nTimer1=5\n\n[Other]\nCOM=1\n",
       "[Quarn610]\nTimer1=5\nCOM=2\n\n[Other]\nCOM=1\n"},
      {"empty section gets the key", "[Quarn610]\n[Other]\n", "[Quarn610]\nCOM=2\n[Other]\n"},
      {"section appended after a last line without newline", "[Other]\na=b",
       "[Other]\na=b\n[Quarn610]\nCOM=2\n"},
      {"CRLF kept", "[Quarn610]\r\nCOM=3\r\nTimer1=7\r\n", "[Quarn610]\r\nCOM=2\r\nTimer1=7\r\n"},
      {"CRLF section appended", "[Other]\r\na=b\r\n", "[Other]\r\na=b\r\n[Quarn610]\r\nCOM=2\r\n"},
      {"byte order mark kept", "\xEF\xBB\xBF[Quarn610]\nCOM=3\n",
       "\xEF\xBB\xBF[Quarn610]\nCOM=2\n"},
      {"commented key is not the key", "[Quarn610]\n;COM=3\n", "[Quarn610]\n;COM=3\nCOM=2\n"},
      {"the settle time kept", "[Quarn610]\nSettle=3000\nCOM=1\n",
       "[Quarn610]\nSettle=3000\nCOM=2\n"},
      {"garbage lines kept", "\x01\xff junk\n[Quarn610\nCOM=1\n",
       "\x01\xff junk\n[Quarn610\nCOM=1\n[Quarn610]\nCOM=2\n"},
  };
  for (const IniCase& c : cases) {
    EXPECT_EQ(IniWithValue(c.before, "Quarn610", "COM", "2"), QByteArray(c.after)) << c.name;
  }
}

TEST(IniValue, ReadsTheKeyOfItsOwnSectionOnly) {
  const QByteArray ini = "COM=9\n[Other]\nCOM=8\n[QUARN610]\n Com = 3 \n[Quarn610]\nCOM=1\n";
  EXPECT_EQ(IniValue(ini, "Quarn610", "COM"), "3");
  EXPECT_EQ(IniValue("\xEF\xBB\xBF[Quarn610]\r\nCOM=1\r\n", "Quarn610", "COM"), "1");
  EXPECT_TRUE(IniValue(ini, "Quarn610", "Timer1").isNull());
  EXPECT_TRUE(IniValue("[Quarn610]\nCOM=\n", "Quarn610", "COM").isEmpty());
  EXPECT_FALSE(IniValue("[Quarn610]\nCOM=\n", "Quarn610", "COM").isNull());
}

TEST(SettingsPath, LivesInTheUsersConfigFolder) {
#ifdef _WIN32
  const QString local = qEnvironmentVariable("LOCALAPPDATA");
  ASSERT_FALSE(local.isEmpty());
  EXPECT_EQ(QDir::toNativeSeparators(Settings::DefaultPath()), local + "\\quarn610\\QUARN610.INI");
#else
  const test::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/quarn-config-test");
  EXPECT_EQ(Settings::DefaultPath(), "/tmp/quarn-config-test/quarn610/QUARN610.INI");
#endif
  EXPECT_EQ(Settings(QString()).Path(), Settings::DefaultPath());
}

class SettingsFile : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return dir_.filePath(name); }
  static void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
  }

  QTemporaryDir dir_;
};

// Each key as the program reads it: its default, its range, and what the
// program writes back.
TEST_F(SettingsFile, EachKeyIsReadWithItsDefaultAndRange) {
  const struct {
    const char* text;
    int port;
    int refreshMs;
    std::optional<std::uint32_t> settleUs;
    bool bitbang;
    const char* folder;
  } cases[] = {
      {"", 2, 50, std::nullopt, false, ""},
      {"[Quarn610]\nCOM=3\nTimer1=5\nSettle=999999\nBitbang=1\nSaveFolder= /x y \n", 3, 10,
       kMaxSettleUs, true, "/x y"},
      {"[Quarn610]\nCOM=7\nTimer1=0\nSettle=-1\nBitbang=2\n", 7, 0, std::nullopt, false, ""},
      {"[Quarn610]\nCOM=x\nTimer1=-3\nSettle=250\nBitbang=0\n", 2, 0, 250u, false, ""},
  };
  const QString path = PathOf("QUARN610.INI");
  for (const auto& c : cases) {
    Write(path, c.text);
    const Settings settings(path);
    EXPECT_EQ(settings.PortNumber(), c.port) << c.text;
    EXPECT_EQ(settings.RefreshIntervalMs(), c.refreshMs) << c.text;
    EXPECT_EQ(settings.SettleUs(), c.settleUs) << c.text;
    EXPECT_EQ(settings.Bitbang(), c.bitbang) << c.text;
    EXPECT_EQ(settings.SaveFolder(), QString::fromUtf8(c.folder)) << c.text;
  }

  Write(path, "[Quarn610]\nLanguage= en \n");
  EXPECT_EQ(Settings(path).LanguageCode(), QStringLiteral("en"));
  EXPECT_EQ(Settings(PathOf("none.ini")).LanguageCode(), QString());

  Write(path, "[Quarn610]\nTimer1=20\n");
  Settings settings(path);
  ASSERT_TRUE(settings.SetPortNumber(1));
  ASSERT_TRUE(settings.SetSaveFolder(QStringLiteral("/home/j\u00FCrgen")));
  EXPECT_FALSE(settings.SetSaveFolder(QStringLiteral("/a\nCOM=3")));
  EXPECT_EQ(Read(path), "[Quarn610]\nTimer1=20\nCOM=1\nSaveFolder=/home/j\xC3\xBCrgen\n");
}

TEST_F(SettingsFile, MissingFileOrKeyOrGarbageGivesTheDefault) {
  const IniFile missing(PathOf("none.ini"));
  EXPECT_EQ(missing.ReadInt("COM", 2), 2);

  const QString path = PathOf("QUARN610.INI");
  Write(path, "[Quarn610]\nCOM=two\nTimer1=\n");
  const IniFile garbage(path);
  EXPECT_EQ(garbage.ReadInt("COM", 2), 2);
  EXPECT_EQ(garbage.ReadInt("Timer1", 50), 50);
  EXPECT_EQ(garbage.ReadInt("Other", 7), 7);

  Write(path, QByteArray("\0\xff\xfe[Quarn610]\0COM=3", 17));
  EXPECT_EQ(IniFile(path).ReadInt("COM", 2), 2);

  Write(path, "[Quarn610]\nTimer1=-40\nCOM=99999999999\n");
  EXPECT_EQ(IniFile(path).ReadInt("Timer1", 50), -40);
  EXPECT_EQ(IniFile(path).ReadInt("COM", 2), INT_MAX);
}

TEST_F(SettingsFile, AHandCommentedValueKeepsItsNumber) {
  const QString path = PathOf("QUARN610.INI");
  const QByteArray text = "[Quarn610]\nCOM=3 ; Port am Messplatz\nTimer1=200 ; ms\n";
  Write(path, text);
  EXPECT_EQ(IniFile(path).ReadInt("COM", 2), 3);
  EXPECT_EQ(IniFile(path).ReadInt("Timer1", 50), 200);
}

QByteArray Utf16(const QString& text, QSysInfo::Endian order, bool bom = true) {
  QByteArray bytes;
  for (const QChar c : (bom ? QStringLiteral("\uFEFF") : QString()) + text) {
    const char high = static_cast<char>(c.unicode() >> 8);
    const char low = static_cast<char>(c.unicode() & 0xFF);
    if (order == QSysInfo::LittleEndian) {
      bytes.append(low).append(high);
    } else {
      bytes.append(high).append(low);
    }
  }
  return bytes;
}

struct FileFormatCase {
  const char* name;
  QByteArray before;
  QByteArray after;  // after writing COM=2; null: nothing may be written
  int com;           // as read before
};

TEST_F(SettingsFile, EachFileIsReadAndWrittenInItsOwnEncodingAndLineEnds) {
  const QString windows =
      QStringLiteral("; Pr\u00FCfplatz \u2116 3\r\n[Quarn610]\r\nCOM=3\r\nTimer1=20\r\n");
  const QString windowsAfter =
      QStringLiteral("; Pr\u00FCfplatz \u2116 3\r\n[Quarn610]\r\nCOM=2\r\nTimer1=20\r\n");
  const FileFormatCase cases[] = {
      {"CR only (old Mac)", "; Box\r[Quarn610]\rCOM=3\rTimer1=20\r",
       "; Box\r[Quarn610]\rCOM=2\rTimer1=20\r", 3},
      {"CR only, key added", "[Quarn610]\rTimer1=20\r[Other]\rCOM=1",
       "[Quarn610]\rTimer1=20\rCOM=2\r[Other]\rCOM=1", 2},
      {"CR only, section appended", "[Other]\rx=1\r", "[Other]\rx=1\r[Quarn610]\rCOM=2\r", 2},
      {"UTF-16 little-endian (Windows \"Unicode\")", Utf16(windows, QSysInfo::LittleEndian),
       Utf16(windowsAfter, QSysInfo::LittleEndian), 3},
      {"UTF-16 big-endian", Utf16(windows, QSysInfo::BigEndian),
       Utf16(windowsAfter, QSysInfo::BigEndian), 3},
      {"UTF-16, section appended", Utf16(QStringLiteral("[A]\r\n"), QSysInfo::LittleEndian),
       Utf16(QStringLiteral("[A]\r\n[Quarn610]\r\nCOM=2\r\n"), QSysInfo::LittleEndian), 2},
      {"UTF-16 cut in half a character", Utf16(windows, QSysInfo::LittleEndian).chopped(1),
       QByteArray(), 2},
      {"UTF-16 with a lone surrogate",
       Utf16(QStringLiteral("[Quarn610]\nCOM=3\n;") + QChar(0xD800), QSysInfo::LittleEndian),
       QByteArray(), 2},
      // Without a byte order mark UTF-16 shows by its zero bytes, and stays without one.
      {"UTF-16 little-endian without byte order mark",
       Utf16(windows, QSysInfo::LittleEndian, false),
       Utf16(windowsAfter, QSysInfo::LittleEndian, false), 3},
      {"UTF-16 big-endian without byte order mark", Utf16(windows, QSysInfo::BigEndian, false),
       Utf16(windowsAfter, QSysInfo::BigEndian, false), 3},
      {"UTF-16 without byte order mark, section appended",
       Utf16(QStringLiteral("[A]\r\n"), QSysInfo::LittleEndian, false),
       Utf16(QStringLiteral("[A]\r\n[Quarn610]\r\nCOM=2\r\n"), QSysInfo::LittleEndian, false), 2},
      // Zero bytes that tell no byte order: no 8-bit section is added to such a file.
      {"UTF-16 without byte order mark, cut in half a character",
       Utf16(windows, QSysInfo::LittleEndian, false).chopped(1), QByteArray(), 2},
      {"zero bytes on both sides", QByteArray("[Quarn610]\nCOM=3\n\0\0", 18), QByteArray(), 2},
  };
  const QString path = PathOf("QUARN610.INI");
  for (const FileFormatCase& c : cases) {
    Write(path, c.before);
    IniFile settings(path);
    EXPECT_EQ(settings.ReadInt("COM", 2), c.com) << c.name;
    EXPECT_EQ(settings.WriteString("COM", "2"), !c.after.isNull()) << c.name;
    EXPECT_EQ(Read(path), c.after.isNull() ? c.before : c.after) << c.name;
    if (!c.after.isNull()) {
      EXPECT_EQ(settings.ReadInt("COM", 0), 2) << c.name;
    }
  }
}

TEST_F(SettingsFile, TextIsReadFromEveryEncodingAndLineEnd) {
  const QString text = QStringLiteral(
      "[Quarn610]\r\nCOM=3\r\nSaveFolder= /home/j\u00FCrgen/\u2116 7 "
      "\r\n[Other]\r\nSaveFolder=x\r\n");
  const QString folder = QStringLiteral("/home/j\u00FCrgen/\u2116 7");
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"UTF-8", text.toUtf8()},
      {"CR only", text.toUtf8().replace("\r\n", "\r")},
      {"UTF-16 little-endian", Utf16(text, QSysInfo::LittleEndian)},
      {"UTF-16 big-endian", Utf16(text, QSysInfo::BigEndian)},
      {"UTF-16 little-endian without byte order mark", Utf16(text, QSysInfo::LittleEndian, false)},
      {"UTF-16 big-endian without byte order mark", Utf16(text, QSysInfo::BigEndian, false)},
  };
  const QString path = PathOf("QUARN610.INI");
  for (const auto& c : cases) {
    Write(path, c.bytes);
    const IniFile settings(path);
    EXPECT_EQ(settings.ReadInt("COM", 2), 3) << c.name;
    EXPECT_EQ(settings.ReadString("SaveFolder"), folder) << c.name;
    EXPECT_EQ(settings.ReadString("Missing"), QString()) << c.name;
  }
}

#ifndef _WIN32  // owners and modes
TEST_F(SettingsFile, TheReplacementKeepsTheFilesOwnerGroupAndMode) {
  // As after "sudo quarn610" on a user's file: root writes, the user keeps it.
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 4321 : ::geteuid();
  const gid_t group = root ? 8765 : ::getegid();
  const QString target = PathOf("QUARN610.INI");
  Write(target, "[Quarn610]\nCOM=1\n");
  ASSERT_EQ(::chown(QFile::encodeName(target).constData(), owner, group), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0604), 0);
  ASSERT_TRUE(QFile::link(target, PathOf("link.ini")));

  int com = 2;
  for (const QString& path : {target, PathOf("link.ini")}) {
    ++com;
    ASSERT_TRUE(IniFile(path).WriteString("COM", QString::number(com))) << path.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, owner) << path.toStdString();
    EXPECT_EQ(info.st_gid, group) << path.toStdString();
    EXPECT_EQ(info.st_mode & 07777, 0604u) << path.toStdString();
    EXPECT_EQ(IniFile(target).ReadInt("COM", 0), com) << path.toStdString();
  }
}
#endif

TEST_F(SettingsFile, WritingCreatesTheFolderAndKeepsOtherContent) {
  const QString path = PathOf("sub/dir/QUARN610.INI");
  IniFile settings(path);
  ASSERT_TRUE(settings.WriteString("COM", "2"));
  EXPECT_EQ(Read(path), "[Quarn610]\nCOM=2\n");
  EXPECT_EQ(settings.ReadInt("COM", 0), 2);

  Write(path, "; keep me\n[Quarn610]\nTimer1=20\nCOM=2\n[Mine]\nz=1\n");
  ASSERT_TRUE(settings.WriteString("COM", "3"));
  EXPECT_EQ(Read(path), "; keep me\n[Quarn610]\nTimer1=20\nCOM=3\n[Mine]\nz=1\n");
  // The replacement leaves no temporary file behind.
  EXPECT_EQ(QDir(PathOf("sub/dir")).entryList(QDir::Files), QStringList{"QUARN610.INI"});
}

TEST_F(SettingsFile, ALinkedFileIsWrittenThroughItsLink) {
  const QString target = PathOf("kept/QUARN610.INI");
  ASSERT_TRUE(QDir().mkpath(PathOf("kept")));
  Write(target, "[Quarn610]\nCOM=1\n");
  ASSERT_TRUE(QFile::link(target, PathOf("link.ini")));
  ASSERT_TRUE(IniFile(PathOf("link.ini")).WriteString("COM", "3"));
  EXPECT_TRUE(QFileInfo(PathOf("link.ini")).isSymLink());
  EXPECT_EQ(Read(target), "[Quarn610]\nCOM=3\n");
}

TEST_F(SettingsFile, APathThatIsNoRegularFileIsNeitherReadNorReplaced) {
  // A directory where the file should be.
  const QString folder = PathOf("QUARN610.INI");
  ASSERT_TRUE(QDir().mkpath(folder));
  IniFile settings(folder);
  EXPECT_EQ(settings.ReadInt("COM", 2), 2);
  EXPECT_FALSE(settings.WriteString("COM", "1"));
  EXPECT_TRUE(QFileInfo(folder).isDir());

  // A parent that is a file: no folder can be made, even by root.
  Write(PathOf("plain"), "x");
  EXPECT_FALSE(IniFile(PathOf("plain/QUARN610.INI")).WriteString("COM", "1"));
  EXPECT_EQ(Read(PathOf("plain")), "x");

  // A device is not a settings file.
  EXPECT_EQ(IniFile("/dev/zero").ReadInt("COM", 2), 2);
  EXPECT_FALSE(IniFile("/dev/null").WriteString("COM", "1"));
  EXPECT_FALSE(QFileInfo("/dev/null").isFile());
}

TEST_F(SettingsFile, AFileOrFolderNobodyCanWriteStaysAsItIs) {
  // /proc refuses new files and writes even to root.
  EXPECT_FALSE(IniFile("/proc/self/QUARN610.INI").WriteString("COM", "1"));
  const QByteArray version = Read("/proc/version");
  EXPECT_EQ(IniFile("/proc/version").ReadInt("COM", 2), 2);
  EXPECT_FALSE(IniFile("/proc/version").WriteString("COM", "1"));
  EXPECT_EQ(Read("/proc/version"), version);
}

TEST_F(SettingsFile, AFullDiskLeavesTheFileAsItWasAndNoTemporaryFile) {
  const QString path = PathOf("QUARN610.INI");
  const QByteArray before = "[Quarn610]\nCOM=1\n;" + QByteArray(3000, '-') + "\n";
  Write(path, before);
  // A file size limit below the new file's size fails the write as a full disk does.
  EXPECT_TRUE(test::InChild([&] { return !IniFile(path).WriteString("COM", "3"); }, false, 1000));
  EXPECT_EQ(Read(path), before);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SettingsFile, ReadOnlyFileOrFolderKeepsItsContent) {
#ifndef _WIN32
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
#endif
  const QString path = PathOf("QUARN610.INI");
  Write(path, "[Quarn610]\nCOM=1\n");
  QFile::setPermissions(path, QFile::ReadOwner);
  EXPECT_EQ(IniFile(path).ReadInt("COM", 2), 1);
  EXPECT_FALSE(IniFile(path).WriteString("COM", "3"));
  EXPECT_EQ(Read(path), "[Quarn610]\nCOM=1\n");

  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_FALSE(IniFile(path).WriteString("COM", "3"));
  EXPECT_EQ(Read(path), "[Quarn610]\nCOM=1\n");
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QFile::setPermissions(path, QFile::WriteOwner);
  EXPECT_EQ(IniFile(path).ReadInt("COM", 2), 2);
}

}  // namespace
}  // namespace quarn
