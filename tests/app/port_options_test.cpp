#include <array>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/cli/port_options.h"

namespace quarn {
namespace {

TEST(ParsePortMappingTest, AcceptsComOneToThreeWithADevice) {
  std::string port, path, error;
  ASSERT_TRUE(ParsePortMapping("COM2=/dev/ttyUSB0", &port, &path, &error));
  EXPECT_EQ(port, "COM2");
  EXPECT_EQ(path, "/dev/ttyUSB0");
  ASSERT_TRUE(
      ParsePortMapping("com3=/dev/serial/by-id/usb-FTDI_x-if00-port0", &port, &path, &error));
  EXPECT_EQ(port, "COM3");
  EXPECT_EQ(path, "/dev/serial/by-id/usb-FTDI_x-if00-port0");
  ASSERT_TRUE(ParsePortMapping("COM1=a=b", &port, &path, &error));
  EXPECT_EQ(path, "a=b");
}

TEST(ParsePortMappingTest, RefusesOtherForms) {
  for (const char* text : {"COM2", "/dev/ttyUSB0", "COM4=/dev/ttyUSB0", "COM=/dev/x", "=/dev/x",
                           "COM2=", "LPT1=/dev/x", "COM02=/dev/x"}) {
    std::string port, path, error;
    EXPECT_FALSE(ParsePortMapping(text, &port, &path, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

#ifdef _WIN32
TEST(ParsePortMappingTest, OnWindowsAPortLeadsOnlyToAnotherPort) {
  std::string port, path, error;
  ASSERT_TRUE(ParsePortMapping("com2=com14", &port, &path, &error)) << error;
  EXPECT_EQ(port, "COM2");
  EXPECT_EQ(path, "com14");
  for (const char* text : {"COM2=/dev/ttyUSB0", "COM2=C:\\x.txt", "COM2=COM", "COM1=LPT1"}) {
    EXPECT_FALSE(ParsePortMapping(text, &port, &path, &error)) << text;
    EXPECT_NE(error.find("must be a port name such as COM7"), std::string::npos) << error;
  }
}
#endif

TEST(ParseSimulatedReadingsTest, AcceptsSixReadingsInRange) {
  std::string error;
  EXPECT_EQ(ParseSimulatedReadings("0,1,512,1023,7,300", &error),
            (std::array<int, 6>{0, 1, 512, 1023, 7, 300}));
  EXPECT_EQ(ParseSimulatedReadings(" 1, 2 ,3,4,5,6 ", &error),
            (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
}

TEST(ParseSimulatedReadingsTest, RefusesWithAMessageNamingTheProblem) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "got 0"},
      {" ", "got 0"},
      {"1,2,3,4,5", "got 5"},
      {"1,2,3,4,5,6,7", "got 7"},
      {"1,2,x,4,5,6", "terminal 4 is not a whole number: \"x\""},
      {"1,2,3,4,5,", "terminal 7 is not a whole number"},
      {"1.5,2,3,4,5,6", "terminal 2 is not a whole number"},
      {"1,2,3,1024,5,6", "terminal 5 is out of range 0..1023: 1024"},
      {"1,2,3,4,-1,6", "terminal 6 is out of range 0..1023: -1"},
      {"1,2,3,4,5,99999999999999", "terminal 7 is out of range 0..1023"},
      {"0x10,2,3,4,5,6", "terminal 2 is not a whole number"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ParseSimulatedReadings(c.text, &error), std::nullopt) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(ParseSimulatedLatencyTest, TakesWholeMicrosecondsUpToOneSecond) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> us;
    const char* message;
  } cases[] = {
      {"0", 0, ""},
      {"2", 2, ""},
      {"1000", 1000, ""},
      {"1000000", 1000000, ""},
      {"1000001", std::nullopt, "out of range 0..1000000 microseconds: 1000001"},
      {"99999999999", std::nullopt, "out of range 0..1000000"},
      {"", std::nullopt, "whole number of microseconds, got \"\""},
      {"-1", std::nullopt, "whole number of microseconds, got \"-1\""},
      {"1ms", std::nullopt, "whole number"},
      {"1.5", std::nullopt, "whole number"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ParseSimulatedLatency(c.text, &error), c.us) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace quarn
