// Thin helpers over the SQLite C interface, raising its failures as
// ferrix::Error the way the Jet engine raises its errors.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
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
constexpr long kNotSupported = 3251;

[[noreturn]] void Raise(long code);                // with Jet's description of the code
[[noreturn]] void RaiseEngine(sqlite3* database);  // SQLite's code and message

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
// A statement kept by a connection and lent to whoever runs its text; each
// user resets it before and after a use, so the users never overlap.
using SharedStatement = std::shared_ptr<sqlite3_stmt>;

// A database connection that keeps its prepared statements by their text: a
// query run for every row is prepared once.
class Connection {
 public:
  explicit Connection(sqlite3* database) : database_(database) {}
  sqlite3* database() const { return database_; }  // null once closed
  // The statement of sql, reset, with its parameters to be bound. Raises as
  // Prepare does; TryPrepared gives null instead.
  SharedStatement Prepared(const std::string& sql);
  SharedStatement TryPrepared(const std::string& sql);
  // Closes once the statements lent out are finalized too.
  void Close();

 private:
  sqlite3* database_;
  std::unordered_map<std::string, SharedStatement> statements_;
};

// The connection a database shares with its recordsets.
using SharedHandle = std::shared_ptr<Connection>;
sqlite3* Connected(const SharedHandle& handle);  // raises when closed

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
void BindAll(sqlite3_stmt* statement, const std::vector<Value>& values);  // from index 1

}  // namespace ferrix::engine
