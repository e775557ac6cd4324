#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "app/settings/ini_file.h"

namespace quarn {

// The names of the settings file's keys, each spelled here and nowhere else.
namespace settings_key {
inline constexpr char kPort[] = "COM";
inline constexpr char kRefreshInterval[] = "Timer1";
inline constexpr char kSettle[] = "Settle";
inline constexpr char kBitbang[] = "Bitbang";
inline constexpr char kSaveFolder[] = "SaveFolder";
inline constexpr char kLanguage[] = "Language";
}  // namespace settings_key

// The settings the window and the command line share, one accessor per key:
// each read applies the key's default and range, so no caller sees the text.
// A key the program changes has a writer too; writers return false when the
// file could not be written (the caller carries on).
//
// A new key: its name in settings_key above, a reader here (and a writer if
// the program changes it), a case in settings_test.cpp.
class Settings {
 public:
  // path empty: DefaultPath().
  explicit Settings(QString path);

  // $XDG_CONFIG_HOME/quarn610/QUARN610.INI (~/.config/... when unset);
  // %LOCALAPPDATA%\quarn610\QUARN610.INI on Windows.
  static QString DefaultPath();
  const QString& Path() const { return file_.Path(); }

  // "COM": the number of the port opened at start; 2 when missing. Any
  // number is kept as it is: which ones are ports of the box is the port's
  // business.
  int PortNumber() const;
  bool SetPortNumber(int number);

  // "Timer1": the overview's refresh interval in ms, 50 when missing; 0 for
  // no refresh (RefreshIntervalMs).
  int RefreshIntervalMs() const;

  // "Settle": the settle time of every port in µs, at most kMaxSettleUs;
  // nullopt when missing or negative (the adapter's rule then).
  std::optional<std::uint32_t> SettleUs() const;

  // "Bitbang": 1 reads FTDI adapters in synchronous bit-bang mode.
  bool Bitbang() const;

  // "SaveFolder": the folder the save dialogs used last; empty when missing.
  QString SaveFolder() const;
  // A folder with a line break is not written (it would end the value).
  bool SetSaveFolder(const QString& folder);

  // "Language": the window's language as a code ("de", "en"); empty when
  // missing. Which codes name a language is the language's business.
  QString LanguageCode() const;

 private:
  IniFile file_;
};

// The overview refresh interval for a "Timer1" value: 0 (no refresh) for 0
// and below, at least 10 ms otherwise, so that no value spins the CPU.
int RefreshIntervalMs(int setting);

}  // namespace quarn
