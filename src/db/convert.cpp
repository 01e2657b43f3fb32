#include "db/convert.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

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

// Integers, flags, null and ordinary doubles read as their text would; a
// double whose text might not read back (subnormal, infinite) goes the
// text's way.
std::optional<double> TypedNumber(const Value& value) {
  const Value::Data& data = value.data();
  if (const auto* integer = std::get_if<int64_t>(&data)) return static_cast<double>(*integer);
  if (const auto* real = std::get_if<double>(&data)) {
    if (std::isnormal(*real) || *real == 0) return *real;
  }
  if (const auto* flag = std::get_if<bool>(&data)) return *flag ? -1.0 : 0.0;
  if (value.IsNull()) return 0.0;
  return std::nullopt;
}

double LenientNumber(const Value& value, bool trimSpaces) {
  if (const auto number = TypedNumber(value)) return *number;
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

}  // namespace ferrix
