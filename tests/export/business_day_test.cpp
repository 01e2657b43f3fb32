/*
 * Checks that GetJobDate assigns a moment before the start hour to the previous day, and that its
 * result carries no time of day.
 */
#include "export/business_day.h"

#include <gtest/gtest.h>

namespace ferrix {
namespace {

TEST(GetJobDate, BusinessDayStartsAtTheStartHour) {
  struct Case {
    DateTime moment;
    int16_t startHour;
    DateTime expected;
  };
  // With start hour -1 the day begins at 23:00 the evening before, so 23:30 on the 15th belongs to
  // the 16th.
  const Case cases[] = {
      {DateTime::FromParts(2024, 12, 15, 5, 59), 6, DateTime::FromParts(2024, 12, 14)},
      {DateTime::FromParts(2024, 12, 15, 6, 0), 6, DateTime::FromParts(2024, 12, 15)},
      {DateTime::FromParts(2024, 12, 15, 5, 59), 0, DateTime::FromParts(2024, 12, 15)},
      {DateTime::FromParts(2024, 12, 15, 23, 30), -1, DateTime::FromParts(2024, 12, 16)},
      {DateTime::FromParts(2024, 3, 1, 0, 30), 1, DateTime::FromParts(2024, 2, 29)},
      {DateTime::FromParts(1899, 12, 30, 1, 0), 6, DateTime::FromParts(1899, 12, 29)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetJobDate(c.moment, c.startHour), c.expected)
        << c.moment.Text() << " start " << c.startHour;
  }
}

}  // namespace
}  // namespace ferrix
