/*
 * Checks the date and value types against fixed examples. A DateTime is a count of days from
 * 1899-12-30, negative before it, and the seconds into the day; parts, weekday and text are worked
 * out from these two numbers. A Value turns into one standard text, whether it holds nothing, a
 * Boolean, a number, a text or a date.
 */
#include "db/value.h"

#include <gtest/gtest.h>

namespace ferrix {
namespace {

// Day 1 is 1899-12-31, which makes 1900-01-01 day 2. The time does not enter the day count:
// 19:05:09 is 68709 seconds.
TEST(DateTime, DaysCountFromTheEndOf1899) {
  EXPECT_EQ(DateTime::FromParts(1899, 12, 30).days, 0);
  EXPECT_EQ(DateTime::FromParts(1900, 1, 1).days, 2);
  EXPECT_EQ(DateTime::FromParts(2009, 3, 14).days, 39886);
  EXPECT_EQ(DateTime::FromParts(1800, 1, 1).days, -36522);
  EXPECT_EQ(DateTime::FromParts(2009, 3, 14, 19, 5, 9).seconds, 19 * 3600 + 5 * 60 + 9);
}

TEST(DateTime, PartsComeBackFromTheDayCount) {
  // The moments cover a leap day, a date before day 0 and the last day with a four-digit year. The
  // early one matters because C++ division rounds negative numbers toward zero, which can put a
  // date off by one.
  for (const DateTime moment :
       {DateTime::FromParts(2024, 2, 29, 23, 59, 58), DateTime::FromParts(1800, 1, 1, 0, 0, 1),
        DateTime::FromParts(9999, 12, 31, 12, 30, 0)}) {
    const DateTime again = DateTime::FromParts(moment.Year(), moment.Month(), moment.Day(),
                                               moment.Hour(), moment.Minute(), moment.Second());
    EXPECT_EQ(again, moment) << moment.Text();
  }
  const DateTime leap = DateTime::FromParts(2024, 2, 29, 23, 59, 58);
  EXPECT_EQ(leap.Year(), 2024);
  EXPECT_EQ(leap.Month(), 2);
  EXPECT_EQ(leap.Day(), 29);
  EXPECT_EQ(leap.Hour(), 23);
  EXPECT_EQ(leap.Minute(), 59);
  EXPECT_EQ(leap.Second(), 58);
}

TEST(DateTime, ParsesTheIsoFormsOfTheFiles) {
  struct Case {
    const char* text;
    DateTime expected;
  };
  // Single digits are accepted and the seconds may be missing. A time without a date lands on day
  // 0.
  const Case cases[] = {
      {"2009-03-14", DateTime::FromParts(2009, 3, 14)},
      {"2009-03-14 19:05:09", DateTime::FromParts(2009, 3, 14, 19, 5, 9)},
      {"2009-03-14T19:05:09", DateTime::FromParts(2009, 3, 14, 19, 5, 9)},
      {"2009-3-4 7:05", DateTime::FromParts(2009, 3, 4, 7, 5)},
      {"19:05:09", DateTime{0, 19 * 3600 + 5 * 60 + 9}},
      {"00:00", DateTime{0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTime::Parse(c.text), c.expected) << c.text;
  }
}

TEST(DateTime, RejectsTextThatIsNoDate) {
  // The whole text must match, so even a trailing blank is refused. Numbers are checked against
  // the calendar and the clock: 2009 has no February 29, and hours end at 23.
  for (const char* text : {"", "abc", "2009-02-29", "2009-13-01", "2009-03-14 ", "2009-03-14x",
                           "24:00:00", "12:60", "12:30:60", "09-03-14", "2009/03/14", "1,234"}) {
    EXPECT_FALSE(DateTime::Parse(text).has_value()) << text;
  }
}

// Day 0 is a Saturday, hence 7. 1800-01-01 is day -36522, which is 5217 weeks and 3 days earlier,
// so it must count back from Saturday to Wednesday, 4.
TEST(DateTime, WeekdayCountsFromSunday) {
  EXPECT_EQ(DateTime::FromParts(2024, 12, 15).Weekday(), 1);  // a Sunday
  EXPECT_EQ(DateTime::FromParts(2024, 12, 16, 23, 0).Weekday(), 2);
  EXPECT_EQ(DateTime::FromParts(2009, 3, 14).Weekday(), 7);  // a Saturday
  EXPECT_EQ(DateTime{}.Weekday(), 7);
  EXPECT_EQ(DateTime::FromParts(1800, 1, 1).Weekday(), 4);  // a Wednesday, before day 0
}

TEST(DateTime, FormatsWithPatternLetters) {
  const DateTime moment = DateTime::FromParts(2009, 3, 4, 19, 5, 9);
  struct Case {
    const char* pattern;
    const char* expected;
  };
  // nn is the minute wherever it stands, while mm depends on what came before it. Characters that
  // are no pattern letters, such as the brackets and the underscore, are copied.
  const Case cases[] = {
      {"yyyy-MM-dd", "2009-03-04"},
      {"hh:nn:ss", "19:05:09"},
      {"HH:mm:ss", "19:05:09"},  // mm after an hour is the minute
      {"yyyy/mm/dd hh:mm", "2009/03/04 19:05"},
      {"yy.MM.dd", "09.03.04"},
      {"hh:nn", "19:05"},
      {"[yyyyMMdd_hhnnss]", "[20090304_190509]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moment.Format(c.pattern), c.expected) << c.pattern;
  }
}

// Midnight drops the time and day 0 drops the date, but a time that is shown has its seconds, even
// when they are zero.
TEST(DateTime, StandardTextShowsOnlyTheKnownParts) {
  EXPECT_EQ(DateTime::FromParts(2009, 3, 14).Text(), "2009-03-14");
  EXPECT_EQ(DateTime::FromParts(2009, 3, 14, 0, 0, 1).Text(), "2009-03-14 00:00:01");
  EXPECT_EQ(DateTime::FromParts(2009, 3, 14, 19, 5).Text(), "2009-03-14 19:05:00");
  EXPECT_EQ((DateTime{0, 7 * 3600 + 5 * 60}).Text(), "07:05:00");
}

TEST(Value, StandardText) {
  struct Case {
    Value value;
    const char* expected;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it comes out right only if
  // integers are not converted through one. Very large and very small doubles are written out
  // without an exponent.
  const Case cases[] = {
      {Value(), ""},
      {Value(true), "True"},
      {Value(false), "False"},
      {Value(int64_t{-42}), "-42"},
      {Value(int64_t{9007199254740993}), "9007199254740993"},
      {Value(0.1), "0.1"},
      {Value(2.5), "2.5"},
      {Value(-1234.0), "-1234"},
      {Value(1e20), "100000000000000000000"},
      {Value(1e-7), "0.0000001"},
      {Value("O'Brien"), "O'Brien"},
      {Value(DateTime::FromParts(2009, 3, 14)), "2009-03-14"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.Text(), c.expected);
  }
}

}  // namespace
}  // namespace ferrix
