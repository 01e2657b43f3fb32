// Thin helpers over the SQLite C interface, raising its failures as
// ferrix::Error the way the Jet engine raises its errors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/value.h"
#include "sysutil/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ferrix::engine {

// Jet error numbers this layer raises besides the engine's own codes and
// kObjectNotSet (sysutil/error.h).
constexpr long kFieldNotUpdatable = 3164;
constexpr long kRecordDeleted = 3167;
constexpr long kUpdateWithoutEdit = 3020;
constexpr long kReadOnly = 3027;
constexpr long kObjectInvalid = 3420;
constexpr long kInvalidSql = 3129;
constexpr long kDateSyntaxError = 3075;

[[noreturn]] void Raise(long code);                // with Jet's description of the code
[[noreturn]] void RaiseEngine(sqlite3* database);  // SQLite's code and message

// The handle a database shares with its recordsets; null once closed.
using SharedHandle = std::shared_ptr<sqlite3*>;
sqlite3* Connected(const SharedHandle& handle);  // raises when closed

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement Prepare(sqlite3* database, const std::string& sql);
// Null instead of raising, for statements that have a fallback.
Statement TryPrepare(sqlite3* database, const std::string& sql);
bool Step(sqlite3_stmt* statement);  // true on a row, false when done
void Exec(sqlite3* database, const char* sql);

// Which columns of a statement are declared DATE, DATETIME or TIME.
std::vector<bool> DateColumns(sqlite3_stmt* statement);
std::vector<std::string> ColumnNames(sqlite3_stmt* statement);
std::vector<Value> ReadRow(sqlite3_stmt* statement, const std::vector<bool>& dateColumns);
void Bind(sqlite3_stmt* statement, int index, const Value& value);

}  // namespace ferrix::engine
