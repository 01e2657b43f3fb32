// The untyped field value of the shop databases and of the settings: null,
// Boolean, integer, double, text or date-time, with the standard text forms.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ferrix {

// A date-time as the point-of-sale databases know it: whole days since
// 1899-12-30 and seconds of the day. A value with days 0 is a time alone.
struct DateTime {
  int32_t days = 0;
  int32_t seconds = 0;

  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0);
  // "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" (also with a "T"), or "hh:mm:ss" / "hh:mm".
  static std::optional<DateTime> Parse(std::string_view text);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Weekday() const;  // 1 = Sunday ... 7 = Saturday
  DateTime DateOnly() const { return DateTime{days, 0}; }
  DateTime AddDays(int count) const { return DateTime{days + count, seconds}; }

  // Pattern letters: yyyy, yy, MM, dd, hh or HH (24-hour), nn, ss; "mm" is the
  // minute when it follows an hour, otherwise the month. Other characters stay.
  std::string Format(std::string_view pattern) const;

  // Standard text: "YYYY-MM-DD" at midnight, "hh:mm:ss" for a time alone,
  // otherwise "YYYY-MM-DD hh:mm:ss".
  std::string Text() const;

  auto operator<=>(const DateTime&) const = default;
};

// The local wall clock (sysutil/clock.h) as a date-time.
DateTime NowDateTime();

class Value {
 public:
  using Data = std::variant<std::monostate, bool, int64_t, double, std::string, DateTime>;

  Value() = default;  // null
  Value(bool v) : data_(v) {}
  Value(int v) : data_(static_cast<int64_t>(v)) {}
  Value(int64_t v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(DateTime v) : data_(v) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(data_); }
  const Data& data() const { return data_; }

  // Standard text: null "", Boolean "True"/"False", a number its shortest exact
  // decimal text, a date-time DateTime::Text().
  std::string Text() const;

  bool operator==(const Value&) const = default;

 private:
  Data data_;
};

}  // namespace ferrix
