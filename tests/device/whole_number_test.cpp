#include "device/whole_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace quarn {
namespace {

using IntStatus = WholeNumber<int>::Status;

struct LeadingCase {
  const char* text;
  IntStatus status;
  int value;
  const char* rest;
  bool negative;
};

TEST(LeadingWholeNumber, ReadsTheDigitsAtTheStartAndGivesWhatFollows) {
  const LeadingCase cases[] = {
      {"50", IntStatus::Ok, 50, "", false},
      {"007", IntStatus::Ok, 7, "", false},
      {"-12abc", IntStatus::Ok, -12, "abc", true},
      {"16ms", IntStatus::Ok, 16, "ms", false},
      {"5 0", IntStatus::Ok, 5, " 0", false},
      {"0x32", IntStatus::Ok, 0, "x32", false},
      {"2147483647", IntStatus::Ok, INT_MAX, "", false},
      {"-2147483648", IntStatus::Ok, INT_MIN, "", true},
      // Beyond the range: which end, and where the digits stop.
      {"2147483648", IntStatus::OutOfRange, 0, "", false},
      {"-99999999999min", IntStatus::OutOfRange, 0, "min", true},
      // Nothing but digits and a minus sign starts a number.
      {"", IntStatus::NoDigits, 0, "", false},
      {" 5", IntStatus::NoDigits, 0, " 5", false},
      {"+5", IntStatus::NoDigits, 0, "+5", false},
      {"-", IntStatus::NoDigits, 0, "-", false},
      {"--5", IntStatus::NoDigits, 0, "--5", false},
      {"ms", IntStatus::NoDigits, 0, "ms", false},
  };
  for (const LeadingCase& c : cases) {
    const WholeNumber<int> number = LeadingWholeNumber<int>(c.text);
    EXPECT_EQ(number.status, c.status) << c.text;
    EXPECT_EQ(number.rest, c.rest) << c.text;
    if (c.status == IntStatus::Ok) {
      EXPECT_EQ(number.value, c.value) << c.text;
    }
    if (c.status != IntStatus::NoDigits) {
      EXPECT_EQ(number.negative, c.negative) << c.text;
    }
  }
}

TEST(ParseWholeNumber, TakesOnlyATextThatIsOneNumberInRange) {
  EXPECT_EQ(ParseWholeNumber<int>("9600"), 9600);
  EXPECT_EQ(ParseWholeNumber<int>("-1"), -1);
  EXPECT_EQ(ParseWholeNumber<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(ParseWholeNumber<std::uint32_t>("4294967295"), UINT32_MAX);
  for (const char* text : {"", "12 ", " 12", "12ms", "1.5", "+3", "4294967296"}) {
    EXPECT_EQ(ParseWholeNumber<std::uint32_t>(text), std::nullopt) << text;
  }
  // An unsigned number has no sign at all.
  EXPECT_EQ(ParseWholeNumber<std::uint32_t>("-1"), std::nullopt);
  EXPECT_EQ(LeadingWholeNumber<std::uint32_t>("-1").status,
            WholeNumber<std::uint32_t>::Status::NoDigits);
}

}  // namespace
}  // namespace quarn
