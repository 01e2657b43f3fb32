// The strict conversions: where the lenient ones (db/convert.h) give a
// defined result for any value, these raise the error the procedures report.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

#include "db/value.h"
#include "sysutil/error.h"

namespace ferrix {

[[noreturn]] void RaiseOverflow();  // kOverflow, "Overflow"

// The number as a To; raises kOverflow outside To's range (NaN included).
template <std::signed_integral To, typename From>
To CheckedNarrow(From number) {
  if (!(number >= std::numeric_limits<To>::min() && number <= std::numeric_limits<To>::max())) {
    RaiseOverflow();
  }
  return static_cast<To>(number);
}

// A 32-bit result; raises kOverflow outside the range.
inline int32_t CheckedLong(int64_t value) {
  return CheckedNarrow<int32_t>(value);
}

// A value as a 16-bit number, rounded half to even; raises 94 for null and 6
// outside the range.
int16_t CheckedInteger(const Value& value);

// The date of a date-time value. Raises 94 for null, 13 for a value that is
// not a date.
DateTime DateOf(const Value& value);

}  // namespace ferrix
