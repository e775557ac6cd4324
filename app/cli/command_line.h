#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include "app/cli/link_options.h"
#include "app/cli/record.h"
#include "app/language/language.h"

namespace quarn {

enum class Command { Window, Read, Record, Doctor };

// The command's word on the command line: "read", "record" or "doctor".
const char* CommandWord(Command command);

struct CommandLine {
  bool help = false;
  bool version = false;
  Command command = Command::Window;
  RecordOptions recordOptions;
  LinkOptions link;
  QString settingsFile;
  std::string readPort;              // empty: the one the settings remember
  bool displayNamed = false;         // -platform or -display given
  std::optional<Language> language;  // --language; none: the settings or the desktop choose
};

// Parses the arguments after the program name; false with a message when
// they are not a valid command line.
bool ParseCommandLine(const QStringList& arguments, CommandLine* cl, std::string* error);

}  // namespace quarn
