/*
 * Converts dates and times between text, calendar fields and the stored day and second counts, and
 * gives values their text. Calendar fields come from the chrono types by way of the epoch, clock
 * fields from plain division of the seconds. Parsing hands one position through small readers that
 * move it past what they accept, and the whole text must be used up.
 */
#include "db/value.h"

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "sysutil/clock.h"

namespace ferrix {
namespace {

using namespace std::chrono;

// Day 0 of the stored counts, so 1900-01-01 is day 2.
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

year_month_day Calendar(int32_t days) {
  return year_month_day{kEpoch + std::chrono::days{days}};
}

// As "%0*d" writes it: the sign counts in the width.
void AppendPadded(std::string& out, int value, int width) {
  // For example, -5 at width 4 becomes "-005"; a number longer than the width is written whole.
  if (value < 0) {
    out += '-';
    --width;
  }
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, std::abs(value)).ptr;
  const int length = static_cast<int>(end - digits);
  if (length < width) out.append(static_cast<size_t>(width - length), '0');
  out.append(digits, static_cast<size_t>(length));
}

// Reads a number of minDigits..maxDigits digits at pos and moves past it.
std::optional<int> ReadNumber(std::string_view text, size_t& pos, size_t minDigits,
                              size_t maxDigits) {
  // Callers ask for at most four digits, so the number fits an int. A digit beyond maxDigits is
  // left for the next reader, and on failure pos stays where it was.
  size_t end = pos;
  while (end < text.size() && end - pos < maxDigits && text[end] >= '0' && text[end] <= '9') ++end;
  if (end - pos < minDigits) return std::nullopt;
  int value = 0;
  std::from_chars(text.data() + pos, text.data() + end, value);
  pos = end;
  return value;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

std::optional<int32_t> ParseDate(std::string_view text, size_t& pos) {
  auto y = ReadNumber(text, pos, 4, 4);
  if (!y || !Expect(text, pos, '-')) return std::nullopt;
  auto m = ReadNumber(text, pos, 1, 2);
  if (!m || !Expect(text, pos, '-')) return std::nullopt;
  auto d = ReadNumber(text, pos, 1, 2);
  if (!d) return std::nullopt;
  const year_month_day date{year{*y}, month(*m), day(*d)};
  // Rejects days the calendar lacks, such as 2023-02-29, which the conversion below would carry
  // into March.
  if (!date.ok()) return std::nullopt;
  return static_cast<int32_t>((sys_days{date} - kEpoch).count());
}

// "hh:mm" or "hh:mm:ss".
std::optional<int32_t> ParseTime(std::string_view text, size_t& pos) {
  auto h = ReadNumber(text, pos, 1, 2);
  if (!h || !Expect(text, pos, ':')) return std::nullopt;
  auto n = ReadNumber(text, pos, 1, 2);
  if (!n) return std::nullopt;
  // Seconds may be left out, but a second colon demands them: "9:05" gives 32700, while "9:05:"
  // fails.
  std::optional<int> s = 0;
  if (Expect(text, pos, ':')) s = ReadNumber(text, pos, 1, 2);
  if (!s || *h > 23 || *n > 59 || *s > 59) return std::nullopt;
  return *h * 3600 + *n * 60 + *s;
}

bool StartsWith(std::string_view text, size_t pos, std::string_view token) {
  return text.substr(pos, token.size()) == token;
}

}  // namespace

DateTime DateTime::FromParts(int y, int m, int d, int hour, int minute, int second) {
  // Unlike ParseDate, this checks nothing: a day past the month's end runs on into the next month,
  // so 30 February 2023 becomes 2 March. Year and month must be valid.
  const sys_days date{year{y} / month(m) / day(d)};
  return DateTime{static_cast<int32_t>((date - kEpoch).count()),
                  hour * 3600 + minute * 60 + second};
}

DateTime NowDateTime() {
  const LocalTime t = Now();
  return DateTime::FromParts(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  size_t pos = 0;
  std::optional<DateTime> result;
  // A hyphen anywhere makes the text a date; without one it can only be a time, stored on day 0.
  if (text.find('-') == std::string_view::npos) {
    if (auto seconds = ParseTime(text, pos)) result = DateTime{0, *seconds};
  } else if (auto days = ParseDate(text, pos)) {
    result = DateTime{*days, 0};
    if (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) {
      ++pos;
      auto seconds = ParseTime(text, pos);
      result = seconds ? std::optional(DateTime{*days, *seconds}) : std::nullopt;
    }
  }
  // Leftover text fails the whole parse, as the "x" in "2024-01-05x" does.
  if (pos != text.size()) return std::nullopt;
  return result;
}

int DateTime::Year() const {
  return static_cast<int>(Calendar(days).year());
}
int DateTime::Month() const {
  return static_cast<int>(static_cast<unsigned>(Calendar(days).month()));
}
int DateTime::Day() const {
  return static_cast<int>(static_cast<unsigned>(Calendar(days).day()));
}
int DateTime::Hour() const {
  return seconds / 3600;
}
int DateTime::Minute() const {
  return seconds / 60 % 60;
}
int DateTime::Second() const {
  return seconds % 60;
}

// The inner remainder is made non-negative for days before the epoch: day -1 gives 6 there and
// then 6, a Friday.
int DateTime::Weekday() const {
  // Day 0 (1899-12-30) was a Saturday.
  return ((days % 7 + 7) % 7 + 6) % 7 + 1;
}

std::string DateTime::Format(std::string_view pattern) const {
  const year_month_day date = Calendar(days);
  const int y = static_cast<int>(date.year());
  const int m = static_cast<int>(static_cast<unsigned>(date.month()));
  const int d = static_cast<int>(static_cast<unsigned>(date.day()));
  std::string out;
  out.reserve(pattern.size());
  // Literal characters leave this set and the next token resets it, so "mm" is the minute in
  // "hh:mm" but the month in "hh:nn mm".
  bool afterHour = false;
  for (size_t pos = 0; pos < pattern.size();) {
    auto take = [&](std::string_view token, int value, int width, bool isHour = false) {
      if (!StartsWith(pattern, pos, token)) return false;
      AppendPadded(out, value, width);
      pos += token.size();
      afterHour = isHour;
      return true;
    };
    // Longer tokens come first: with "yy" ahead of "yyyy", a four-digit year would print as two
    // short ones.
    if (take("yyyy", y, 4) || take("yy", y % 100, 2) || take("MM", m, 2) || take("dd", d, 2) ||
        take("hh", Hour(), 2, true) || take("HH", Hour(), 2, true) || take("nn", Minute(), 2) ||
        take("ss", Second(), 2) || take("mm", afterHour ? Minute() : m, 2)) {
      continue;
    }
    out += pattern[pos++];
  }
  return out;
}

std::string DateTime::Text() const {
  // Day 0 is tested first, so midnight of 1899-12-30 reads "00:00:00" and not as a date.
  if (days == 0) return Format("hh:nn:ss");
  if (seconds == 0) return Format("yyyy-MM-dd");
  return Format("yyyy-MM-dd hh:nn:ss");
}

std::string Value::Text() const {
  struct TextOf {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      // Fixed notation can run to over 300 characters for very large or very small doubles, which
      // still fit here.
      char text[400];
      auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed).ptr;
      return std::string(text, end);
    }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const DateTime& v) const { return v.Text(); }
  };
  return std::visit(TextOf{}, data_);
}

}  // namespace ferrix
