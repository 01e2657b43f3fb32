// Thin helpers over the SQLite C interface, raising its failures as
// ferrix::Error the way the Jet engine raises its errors.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/column_layout.h"
#include "db/jet_errors.h"
#include "db/value.h"
#include "sysutil/error.h"
#include "sysutil/text.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ferrix::engine {

[[noreturn]] void RaiseEngine(sqlite3* database);  // SQLite's code and message

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
// A statement kept by a connection and lent to whoever runs its text; each
// user resets it before and after a use, so the users never overlap.
using SharedStatement = std::shared_ptr<sqlite3_stmt>;

// The layout of a prepared statement's result columns, declared DATE,
// DATETIME or TIME marking the dates.
ColumnLayout LayoutOf(sqlite3_stmt* statement);

struct KeptStatement {
  SharedStatement statement;  // null when it could not be prepared
  SharedLayout layout;
};

// A database connection that keeps its prepared statements by their text: a
// query run for every row is prepared once.
class Connection {
 public:
  explicit Connection(sqlite3* database) : database_(database) {}
  sqlite3* database() const { return database_; }  // null once closed
  // The statement of sql, reset, with its parameters to be bound. Raises as
  // Prepare does; TryPrepared gives a null statement instead.
  KeptStatement Prepared(const std::string& sql);
  KeptStatement TryPrepared(const std::string& sql);
  // The actual name of a table of the file (found ignoring letter case), or
  // nothing for a view or no table; looked up once per name.
  const std::optional<std::string>& TableName(const std::string& name);
  // Closes once the statements lent out are finalized too.
  void Close();
  // The longest value a read of a row may hold (Database::SetValueLimit);
  // negative: as long as the engine takes.
  void SetValueLimit(int bytes) { valueLimit_ = bytes; }
  int valueLimit() const { return valueLimit_; }

 private:
  sqlite3* database_;
  int valueLimit_ = -1;
  std::unordered_map<std::string, KeptStatement> statements_;
  std::unordered_map<std::string, std::optional<std::string>> tables_;
};

// The connection a database shares with its recordsets.
using SharedHandle = std::shared_ptr<Connection>;
sqlite3* Connected(const SharedHandle& handle);  // raises when closed

Statement Prepare(sqlite3* database, const std::string& sql);
// Null instead of raising, for statements that have a fallback.
Statement TryPrepare(sqlite3* database, const std::string& sql);
// True on a row, false when done. A value longer than the connection's
// length limit raises kValueTooLong.
bool Step(sqlite3_stmt* statement);
void Exec(sqlite3* database, const char* sql);
// A statement without rows, run for every row: prepared once.
void RunKept(Connection& connection, const std::string& sql);

// Reads the current row into row, reusing its storage.
void ReadRow(sqlite3_stmt* statement, const std::vector<bool>& dateColumns,
             std::vector<Value>& row);
std::vector<Value> ReadRow(sqlite3_stmt* statement, const std::vector<bool>& dateColumns);
void Bind(sqlite3_stmt* statement, int index, const Value& value);
void BindAll(sqlite3_stmt* statement, const std::vector<Value>& values);  // from index 1

}  // namespace ferrix::engine
