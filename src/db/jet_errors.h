// The Jet error numbers both database backends raise, as ferrix::Error with
// Jet's description.
#pragma once

#include "sysutil/error.h"

namespace ferrix {

// Error numbers that callers rely on.
constexpr long kNoCurrentRecord = 3021;
constexpr long kItemNotFound = 3265;
constexpr long kOdbcConnectFailed = 3151;
// Another user changed the row meanwhile.
constexpr long kWriteConflict = 3197;
// A value longer than its database's value limit (the engine's "too big").
constexpr long kValueTooLong = 18;

namespace engine {

// Raised inside the database layer besides the engines' own codes and
// kObjectNotSet (sysutil/error.h).
constexpr long kFieldNotUpdatable = 3164;
constexpr long kRecordDeleted = 3167;
constexpr long kUpdateWithoutEdit = 3020;
constexpr long kReadOnly = 3027;
constexpr long kObjectInvalid = 3420;
constexpr long kInvalidSql = 3129;
constexpr long kDateSyntaxError = 3075;
constexpr long kNotSupported = 3251;

[[noreturn]] void Raise(long code);  // with Jet's description of the code

}  // namespace engine
}  // namespace ferrix
