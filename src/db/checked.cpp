#include "db/checked.h"

#include <cmath>

#include "db/convert.h"

namespace ferrix {
namespace {

[[noreturn]] void RaiseInvalidUseOfNull() {
  throw Error(kInvalidUseOfNull, "Invalid use of Null");
}

}  // namespace

void RaiseOverflow() {
  throw Error(kOverflow, "Overflow");
}

int16_t CheckedInteger(const Value& value) {
  if (value.IsNull()) RaiseInvalidUseOfNull();
  return CheckedNarrow<int16_t>(std::nearbyint(ToDbl(value)));
}

DateTime DateOf(const Value& value) {
  if (value.IsNull()) RaiseInvalidUseOfNull();
  if (const auto* date = std::get_if<DateTime>(&value.data())) return *date;
  if (const auto* text = std::get_if<std::string>(&value.data())) {
    if (auto parsed = DateTime::Parse(*text)) return *parsed;
  }
  throw Error(kTypeMismatch, "Type mismatch");
}

}  // namespace ferrix
