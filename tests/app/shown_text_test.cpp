#include "app/cli/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

TEST(Shown, EscapesWhatATerminalWouldActOn) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM2=/dev/serial/by-id/usb-FTDI x", "COM2=/dev/serial/by-id/usb-FTDI x"},
      {"Pr\xC3\xBC"
       "fplatz \xE2\x84\x96 3 \xF0\x9F\x94\x8C",
       "Pr\xC3\xBC"
       "fplatz \xE2\x84\x96 3 \xF0\x9F\x94\x8C"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1B]0;title\x07\x1B[2J", "\\x1B]0;title\\x07\\x1B[2J"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7F", "del\\x7F"},
#ifdef _WIN32
      {"C:\\x", "C:\\x"},
      {"\\\\.\\COM41", "\\\\.\\COM41"},
#else
      {"C:\\x", "C:\\\\x"},
#endif
      {"csi\xC2\x9B"
       "2J",
       "csi\\u009B2J"},                     // C1 control in UTF-8
      {"\xC2\xA0", "\xC2\xA0"},             // the first character after the C1 block
      {"bad\xFF\xC3", "bad\\xFF\\xC3"},     // no UTF-8; a sequence cut short
      {"\xC0\xAF", "\\xC0\\xAF"},           // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.text), c.shown) << c.text;
}

TEST(Shown, ALongTextKeepsItsStartAndEndOnWholeCharacters) {
  const std::string fits(63, 'x');
  EXPECT_EQ(Shown(fits), fits);

  const std::string start(40, 'a');
  const std::string end(20, 'z');
  EXPECT_EQ(Shown(start + std::string(100000, 'm') + end), start + "..." + end);

  // Counted in characters, not bytes, so no character is cut in two.
  std::string umlauts;
  for (int i = 0; i < 100; ++i) umlauts += "\xC3\xBC";
  std::string shortened;
  for (int i = 0; i < 40; ++i) shortened += "\xC3\xBC";
  shortened += "...";
  for (int i = 0; i < 20; ++i) shortened += "\xC3\xBC";
  EXPECT_EQ(Shown(umlauts), shortened);

  // An escape counts as the one character it stands for.
  EXPECT_EQ(Shown(std::string(100, '\n')), [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "\\n";
    s += "...";
    for (int i = 0; i < 20; ++i) s += "\\n";
    return s;
  }());
}

}  // namespace
}  // namespace quarn
