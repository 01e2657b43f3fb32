#include "db/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sysutil/clock.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

TEST(ToLng, ReadsLenientlyAndRoundsHalvesToEven) {
  struct Case {
    Value value;
    int32_t expected;
  };
  const Case cases[] = {
      {Value("1,234"), 1234},
      {Value("  12  "), 12},
      {Value("12abc"), 12},
      {Value("abc"), 0},
      {Value("TRUE"), -1},
      {Value("tRuE"), -1},
      {Value("False"), 0},
      {Value(true), -1},
      {Value(), 0},
      {Value(""), 0},
      {Value("2147483647"), 2147483647},
      {Value("-2,147,483,648"), std::numeric_limits<int32_t>::min()},
      {Value("2147483648"), 0},
      {Value("2147483647.5"), 0},
      {Value(int64_t{3000000000}), 0},
      {Value(2.5), 2},
      {Value(3.5), 4},
      {Value(-2.5), -2},
      {Value("0.5"), 0},
      {Value("1.5.2"), 2},
      {Value("+7"), 7},
      {Value("-.5"), 0},
      {Value(DateTime::FromParts(2009, 3, 14)), 2009},
      {Value(std::string(400, '9')), 0},
      {Value("-" + std::string(400, '9')), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToLng(c.value), c.expected) << "'" << c.value.Text() << "'";
  }
}

TEST(ToDbl, ReadsTheLeadingNumberWithoutTrimming) {
  struct Case {
    Value value;
    double expected;
  };
  const Case cases[] = {
      {Value(" 5"), 0},
      {Value("1.5.2"), 1.5},
      {Value("-.5"), -0.5},
      {Value("1,234.5"), 1234.5},
      {Value("12abc"), 12},
      {Value("5-3"), 5},
      {Value("+3"), 3},
      {Value("+-3"), 0},
      {Value("."), 0},
      {Value("1e5"), 1},
      {Value("true"), -1},
      {Value("FALSE"), 0},
      {Value(), 0},
      {Value(0.1), 0.1},
      {Value(int64_t{-17}), -17},
      {Value(std::nan("")), 0},
      {Value(std::string(400, '9')), 0},
      {Value("0." + std::string(400, '0') + "1"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDbl(c.value), c.expected) << "'" << c.value.Text() << "'";
  }
}

// ToLng's number before its range check: a reader may take a number that does
// not fit as an error instead of 0.
TEST(ToRoundedNumber, KeepsNumbersBeyondTheRange) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    Value value;
    double expected;
  };
  const Case cases[] = {
      {Value("2,200,000,000"), 2.2e9},
      {Value(" 2.5 "), 2},
      {Value("-3000000000.5"), -3e9},
      {Value("abc"), 0},
      {Value(std::string(400, '9')), infinity},
      {Value("-" + std::string(400, '9')), -infinity},
      {Value("0." + std::string(400, '0') + "1"), 0},
      {Value(int64_t{1} << 40), 1099511627776.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToRoundedNumber(c.value), c.expected) << "'" << c.value.Text() << "'";
  }
}

TEST(ToBool, WordsAndNumbers) {
  for (const Value& value : {Value("Y"), Value("yes"), Value("T"), Value("TRUE"), Value("0.5"),
                             Value("2x"), Value(true), Value(int64_t{-1}), Value(int64_t{1})}) {
    EXPECT_TRUE(ToBool(value)) << "'" << value.Text() << "'";
  }
  for (const Value& value : {Value("no"), Value("n"), Value("0"), Value("false"), Value(),
                             Value(""), Value(false), Value(int64_t{0}), Value("abc"),
                             // No trimming, as in ToDbl: " 1" reads as 0.
                             Value(" 1"), Value("\t1"), Value(" true"), Value("yes ")}) {
    EXPECT_FALSE(ToBool(value)) << "'" << value.Text() << "'";
  }
}

TEST(SqlStr, EscapesApostrophesAndBackslashes) {
  EXPECT_EQ(SqlStr(Value()), "");
  EXPECT_EQ(SqlStr(Value("")), "");
  EXPECT_EQ(SqlStr(Value("O'Brien's")), "O\\'Brien\\'s");
  EXPECT_EQ(SqlStr(Value("C:\\")), "C:\\\\");
  EXPECT_EQ(SqlStr(Value("\\'")), "\\\\\\'");
  EXPECT_EQ(SqlStr(Value("상호")), "상호");
  EXPECT_EQ(SqlStr(Value("one\r\ntwo")), "one\\r\\ntwo");
  EXPECT_EQ(SqlStr(Value(std::string("a\0b", 3))), "a\\0b");
  EXPECT_EQ(SqlStr(Value(int64_t{12})), "12");
  EXPECT_EQ(SqlStr(Value(DateTime::FromParts(2009, 3, 14))), "2009-03-14");
}

TEST(GetJobDate, BusinessDayStartsAtTheStartHour) {
  struct Case {
    DateTime moment;
    int16_t startHour;
    DateTime expected;
  };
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

// A tick counter that moves by a fixed step at every reading.
class DelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEventPump([this] { ++pumped_; });
  }
  void TearDown() override {
    SetTickSource({});
    SetEventPump({});
  }
  void StartClockAt(uint32_t start, uint32_t step) {
    now_ = start;
    SetTickSource([this, step] {
      const uint32_t reading = now_;
      now_ += step;
      return reading;
    });
  }

  uint32_t now_ = 0;
  int pumped_ = 0;
};

TEST_F(DelayTest, LastsTheRequestedTimeAcrossTheCounterWrap) {
  for (const uint32_t start : {0xFFFFFF00u, 0x7FFFFFF0u, 0u}) {
    StartClockAt(start, 7);
    pumped_ = 0;
    Delay(1000);
    // The last reading was taken at now_ - 7; it is the first at or past 1000 ms.
    const uint32_t elapsed = now_ - 7 - start;
    EXPECT_GE(elapsed, 1000u) << start;
    EXPECT_LT(elapsed, 1007u) << start;
    // Readings 7, 14 ... 994 fall short: one pass, with its events, each.
    EXPECT_EQ(pumped_, 142) << start;
  }
}

TEST_F(DelayTest, NoWaitForZeroNegativeOrNoNumber) {
  for (const double ms : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    StartClockAt(100, 1);
    Delay(ms);
    EXPECT_EQ(pumped_, 0) << ms;
  }
}

}  // namespace
}  // namespace ferrix
