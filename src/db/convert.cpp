#include "db/convert.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "sysutil/clock.h"
#include "sysutil/events.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

std::optional<double> WordValue(const std::string& lowerText) {
  if (lowerText == "true") return -1.0;
  if (lowerText == "false") return 0.0;
  return std::nullopt;
}

std::string WithoutCommas(std::string text) {
  std::erase(text, ',');
  return text;
}

std::string_view TrimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An optional sign, digits and at most one decimal point, read from the
// start of the text; nothing readable gives 0, digits beyond a double's range
// an infinite number.
double ReadNumberPrefix(std::string_view text) {
  size_t pos = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++pos;
  const size_t start = pos;
  bool point = false;
  bool digit = false;
  bool wholeDigit = false;  // a digit other than 0 before the point
  for (; pos < text.size(); ++pos) {
    if (text[pos] >= '0' && text[pos] <= '9') {
      digit = true;
      wholeDigit = wholeDigit || (!point && text[pos] != '0');
    } else if (text[pos] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return 0;
  double number = 0;
  const auto read =
      std::from_chars(text.data() + start, text.data() + pos, number, std::chars_format::fixed);
  if (read.ec == std::errc::result_out_of_range) {
    number = wholeDigit ? std::numeric_limits<double>::infinity() : 0;
  }
  return negative ? -number : number;
}

double LenientNumber(const Value& value, bool trimSpaces) {
  const std::string text = value.Text();
  if (auto word = WordValue(LowerCase(text))) return *word;
  const std::string digits = WithoutCommas(text);
  return ReadNumberPrefix(trimSpaces ? TrimSpaces(digits) : std::string_view(digits));
}

}  // namespace

double ToRoundedNumber(const Value& value) {
  return std::nearbyint(LenientNumber(value, true));  // halves to even
}

int32_t ToLng(const Value& value) {
  const double rounded = ToRoundedNumber(value);
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max())) {
    return 0;
  }
  return static_cast<int32_t>(rounded);
}

// A number beyond a double's range cannot be read: 0, as for any failure.
double ToDbl(const Value& value) {
  const double number = LenientNumber(value, false);
  return std::isfinite(number) ? number : 0;
}

bool ToBool(const Value& value) {
  if (value == Value(true)) return true;
  const std::string lower = LowerCase(value.Text());
  if (lower == "true" || lower == "yes" || lower == "t" || lower == "y") return true;
  return ToDbl(value) != 0;
}

// Besides the apostrophe and the backslash, line breaks and NUL are written
// as the server's escapes (\r, \n, \0): the upload script holds one statement
// a line, and a remark typed on two lines must not split its statement.
std::string SqlStr(const Value& value) {
  std::string escaped;
  for (char c : value.Text()) {
    switch (c) {
      case '\r':
        escaped += "\\r";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\0':
        escaped += "\\0";
        break;
      case '\'':
      case '\\':
        escaped += '\\';
        [[fallthrough]];
      default:
        escaped += c;
    }
  }
  return escaped;
}

DateTime GetJobDate(const DateTime& moment, int16_t startHour) {
  constexpr int64_t kSecondsPerDay = 86400;
  const int64_t shifted =
      int64_t{moment.days} * kSecondsPerDay + moment.seconds - int64_t{startHour} * 3600;
  const int64_t day =
      shifted >= 0 ? shifted / kSecondsPerDay : -((-shifted - 1) / kSecondsPerDay) - 1;
  return DateTime{static_cast<int32_t>(day), 0};
}

void Delay(double milliseconds) {
  if (!std::isfinite(milliseconds) || milliseconds <= 0) return;
  const uint32_t start = TickCount();
  while (static_cast<uint32_t>(TickCount() - start) < milliseconds) {
    DoEvents();
    // A short yield keeps an unattended wait from spinning a whole core.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

}  // namespace ferrix
