/*
 * Does the settlement's 32-bit sums in 64 bits and narrows the result through the checked
 * conversions, so an overflow raises instead of wrapping; settings become Booleans by their stored
 * type, with texts parsed separately.
 */
#include "settlement/long_arithmetic.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "db/checked.h"
#include "db/sql_text.h"
#include "log/log.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

[[noreturn]] void RaiseTypeMismatch() {
  throw Error(kTypeMismatch, "Type mismatch");
}

// Strips spaces only, so a tab stays and makes the text a mismatch; without the npos check, substr
// would throw on a blank text.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool TextAsBoolean(const std::string& text) {
  const std::string word = Trimmed(text);
  if (word.empty()) return false;  // a key left blank, as one left out
  if (EqualsNoCase(word, "true")) return true;
  if (EqualsNoCase(word, "false")) return false;
  double number = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, number);
  // The whole word must be a finite number: "12x" stops early, "1e999" is out of range, and "inf"
  // and "nan" parse but are refused.
  if (error != std::errc() || stop != end || !std::isfinite(number)) {
    RaiseTypeMismatch();
  }
  return number != 0;
}

}  // namespace

// Widening a first keeps the sum exact: 2147483647 + 1 reaches the check as 2147483648.
int32_t AddLong(int32_t a, int32_t b) {
  return CheckedLong(int64_t{a} + b);
}

int32_t SubtractLong(int32_t a, int32_t b) {
  return CheckedLong(int64_t{a} - b);
}

int32_t RoundToLong(double x) {
  // The default rounding mode: halves to even.
  return CheckedNarrow<int32_t>(std::nearbyint(x));
}

int16_t ToInteger(int32_t value) {
  return CheckedNarrow<int16_t>(value);
}

bool ReadBoolean(const Value& value) {
  const Value::Data& data = value.data();
  if (const auto* flag = std::get_if<bool>(&data)) return *flag;
  if (const auto* whole = std::get_if<int64_t>(&data)) return *whole != 0;
  if (const auto* number = std::get_if<double>(&data)) return *number != 0;
  if (const auto* text = std::get_if<std::string>(&data)) return TextAsBoolean(*text);
  // Reached by any other type, such as a date.
  RaiseTypeMismatch();
}

}  // namespace ferrix
