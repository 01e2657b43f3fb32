#include "sysutil/clock.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace ferrix {
namespace {

std::time_t AsTime(const LocalTime& t) {
  std::tm fields{};
  fields.tm_year = t.year - 1900;
  fields.tm_mon = t.month - 1;
  fields.tm_mday = t.day;
  fields.tm_hour = t.hour;
  fields.tm_min = t.minute;
  fields.tm_sec = t.second;
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

// The system's calendar fields read the way the C runtime reads them (months
// from 1, hours of the local zone); the two readings lie a moment apart.
TEST(Clock, SystemLocalTimeIsTheLocalCalendar) {
  const std::time_t runtime = std::time(nullptr);
  const LocalTime system = SystemLocalTime();
  EXPECT_LE(std::llabs(static_cast<long long>(AsTime(system) - runtime)), 2) << std::ctime(&runtime);
  EXPECT_GE(system.millisecond, 0);
  EXPECT_LE(system.millisecond, 999);
}

TEST(Clock, AReplacedWallClockLeavesTheSystemClockAlone) {
  SetWallClock([] { return LocalTime{2009, 3, 14, 23, 59, 59, 999}; });
  EXPECT_EQ(Now().year, 2009);
  EXPECT_NE(SystemLocalTime().year, 2009);
  SetWallClock({});
  EXPECT_NE(Now().year, 2009);
}

}  // namespace
}  // namespace ferrix
