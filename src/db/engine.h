// Thin helpers over the SQLite C interface, raising its failures as
// ferrix::Error the way the Jet engine raises its errors.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/value.h"
#include "sysutil/error.h"
#include "sysutil/text.h"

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

// A statement's result columns: their names, which are declared DATE,
// DATETIME or TIME, and where a name is. Made once for a prepared statement
// and shared by every recordset opened on it, so a query opened for every row
// looks each name up once.
class ColumnLayout {
 public:
  explicit ColumnLayout(sqlite3_stmt* statement);
  const std::vector<bool>& dates() const { return dates_; }
  // The column of a name, ignoring letter case; raises 3265 when there is none.
  size_t Index(std::string_view name) const;

 private:
  size_t Lookup(std::string_view name) const;

  // The names found before, by the address of their text: callers name
  // fields by their literals, so most lookups end here without hashing a
  // name; the text is compared all the same.
  struct Recent {
    const char* address = nullptr;
    std::string name;
    size_t column = 0;
  };

  std::vector<std::string> names_;
  std::vector<bool> dates_;
  // Names as the callers spell them, added as they are first asked for.
  mutable std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> positions_;
  mutable std::vector<Recent> recent_;  // a power of two, four per column
};
using SharedLayout = std::shared_ptr<const ColumnLayout>;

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
