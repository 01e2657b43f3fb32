/*
 * Checks with tables of inputs how a Value turns into a 32-bit number, a double or a truth value.
 * Text is read leniently: the leading number counts, thousands commas are skipped, and text
 * without a number gives 0 or false. The conversions differ at the edges: ToLng trims and rounds
 * and gives 0 beyond its range, ToRoundedNumber stops before that range check, and ToDbl and
 * ToBool do not trim.
 */
#include "db/convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "sysutil/clock.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range
// check: "2147483647.5" becomes 2147483648, which no longer fits and gives 0. "1.5.2" is read as
// 1.5 and rounds to 2.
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

// Numbers are read by their type, never through their text: the result is
// what the text would give.
TEST(ToDbl, TypedNumbersReadAsTheirText) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so both ways must round it alike.
  // 1e-310 lies below the smallest normal double.
  const Value values[] = {Value(),
                          Value(true),
                          Value(false),
                          Value(std::numeric_limits<int64_t>::max()),
                          Value(std::numeric_limits<int64_t>::min()),
                          Value(int64_t{9007199254740993}),
                          Value(-0.0),
                          Value(2.5),
                          Value(-3.5),
                          Value(1e300),
                          Value(1e-310),
                          Value(std::numeric_limits<double>::infinity()),
                          Value(-std::numeric_limits<double>::infinity())};
  for (const Value& value : values) {
    const Value text(value.Text());
    // The bits are compared because -0.0 == 0.0 holds, so a lost sign would otherwise go
    // unnoticed.
    EXPECT_EQ(std::bit_cast<uint64_t>(ToDbl(value)), std::bit_cast<uint64_t>(ToDbl(text)))
        << value.Text();
    EXPECT_EQ(ToLng(value), ToLng(text)) << value.Text();
  }
}

// Reading stops at the first character that does not fit: "1e5" gives 1, as exponents are not
// read, and "5-3" gives 5. A leading blank already ends it. 400 nines overflow a double and give
// 0, as NaN does.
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
  // 400 nines stay infinite here, where ToLng and ToDbl give 0, so a caller can tell an overflow
  // from a real zero.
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

// A number is true when it is not zero, without rounding first: "0.5" is true although ToLng makes
// it 0. A word must match as a whole, so "yes " with its blank is false.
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

}  // namespace
}  // namespace ferrix
