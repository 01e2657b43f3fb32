// The lenient conversions that turn field values into SQL text and numbers.
// None of them fails: each has a defined result for null and unreadable values.
#pragma once

#include <cstdint>
#include <string>

#include "db/value.h"

namespace ferrix {

int32_t ToLng(const Value& value);
// The number ToLng reads, rounded halves to even but not brought into the
// 32-bit range: a number too large even for a double is infinite. For
// readers to whom a number that does not fit is an error, not 0.
double ToRoundedNumber(const Value& value);
double ToDbl(const Value& value);
bool ToBool(const Value& value);
std::string SqlStr(const Value& value);

// The business date of a moment for a day that starts at startHour.
DateTime GetJobDate(const DateTime& moment, int16_t startHour);

// Waits while letting the window process its events; the tick counter may wrap.
void Delay(double milliseconds);

}  // namespace ferrix
