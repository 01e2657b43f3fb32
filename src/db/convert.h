// The lenient conversions that turn field values into numbers and flags.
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

}  // namespace ferrix
