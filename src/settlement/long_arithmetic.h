// The arithmetic of the settlement figures: signed 32-bit sums that raise an
// overflow instead of wrapping, and the conversions of quotients and settings.
#pragma once

#include <cstdint>

#include "db/value.h"
#include "log/log.h"

namespace ferrix {

// a + b and a - b; raise kOverflow outside the 32-bit range.
int32_t AddLong(int32_t a, int32_t b);
int32_t SubtractLong(int32_t a, int32_t b);

// Rounded to the nearest whole number, halves to the even neighbour; raises
// kOverflow outside the 32-bit range (NaN included).
int32_t RoundToLong(double x);

// The same value as a 16-bit number; raises kOverflow outside its range.
int16_t ToInteger(int32_t value);

// A setting read as a Boolean: a Boolean, a number (not 0 is true), or a text
// "True" / "False" (any letter case) or holding a number, blanks around
// allowed; a blank text is false, as a missing key. Anything else raises
// kTypeMismatch.
bool ReadBoolean(const Value& value);

}  // namespace ferrix
