// The shop databases (the files holding the tables of the point-of-sale
// program: SQLite files, or Jet files and others through ODBC) opened the way
// the exporters and the settlement expect: a database handle, and recordsets
// whose RecordCount is exact after opening.
//
// Recordset operations raise ferrix::Error (as the engine raises its errors)
// and every caller traps them in its own handler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/jet_errors.h"
#include "db/value.h"

namespace ferrix {

constexpr int dbOpenTable = 1;
constexpr int dbOpenDynaset = 2;
// Read-only, the rows read at opening: no row is read again by its rowid.
constexpr int dbOpenSnapshot = 4;
// Read-only and read as visited, MoveNext only; the file stays read-locked
// until the recordset is closed, and RecordCount counts the rows visited.
constexpr int dbOpenForwardOnly = 8;

// A row's place in its table, which stays valid after its recordset is
// closed: the condition that finds the row again (its ? take the values in
// order) and the row's name in the run log.
struct RowKey {
  std::string condition;  // "rowid = ?", or the table's key or whole row
  std::vector<Value> values;
  std::string name;  // "rowid 5", "S_ID 5"

  bool operator==(const RowKey&) const = default;
};

class Recordset;
class StatementCursor;

// An open shop database: the SQLite file itself, or a database reached
// through ODBC (db/odbc/).
class Database {
 public:
  virtual ~Database() = default;

  virtual void Close() = 0;  // also closes the recordsets opened on it
  virtual bool IsOpen() const = 0;
  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void Rollback() = 0;
  // A read transaction: the reads until EndRead see one state of the file and
  // take its lock once. EndRead does nothing when none is open.
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
  // Inside a transaction (BeginTrans or BeginRead) that has not ended: the
  // engine ends one by itself on some failures.
  virtual bool InTransaction() const = 0;
  // The path of the file, as the engine opened it.
  virtual std::string FileName() const = 0;
  // Recordsets opened from here on read no value longer than bytes: reading a
  // row that holds one raises kValueTooLong instead, so that no single value
  // can fill the memory. Writes are not limited.
  virtual void SetValueLimit(int64_t bytes) = 0;
  // Which backend opened the file, and through which driver, for the operator.
  virtual std::string Backend() const = 0;
  // A table's or column's name as a statement of this database writes it.
  virtual std::string QuoteName(std::string_view name) const = 0;

  // Behind JetOpenRST, PreparedStatement and Savepoint (db/statement.h).
  // The source is in the Jet dialect; each backend rewrites it for itself.
  virtual std::unique_ptr<Recordset> OpenRecordset(const std::string& source, int type,
                                                   const std::vector<Value>& parameters) = 0;
  // The statement is in the engine's own dialect.
  virtual std::unique_ptr<StatementCursor> Prepare(const std::string& sql) = 0;
  virtual void TakeSavepoint(const std::string& name) = 0;
  virtual void ReleaseSavepoint(const std::string& name) = 0;
  virtual void RollBackToSavepoint(const std::string& name) = 0;
};

class Recordset {
 public:
  virtual ~Recordset() = default;
  virtual int64_t RecordCount() const = 0;
  virtual bool Eof() const = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  virtual void MoveNext() = 0;
  // The current row's value of a column, by name ignoring letter case; valid
  // until the recordset moves or changes.
  virtual const Value& Field(std::string_view name) const = 0;
  // Edit, then SetField for each changed column, then Update writes the row.
  virtual void Edit() = 0;
  virtual void SetField(std::string_view name, const Value& value) = 0;
  virtual void Update() = 0;
  virtual void Delete() = 0;  // the current row
  // The current row's place in its table; a recordset that is not updatable
  // has none (error 3027).
  virtual RowKey Bookmark() const = 0;
  virtual void Close() = 0;
};

// Connection strings that open a database file through ODBC, whatever its
// header says: by the file's name ("data.mdb"; letter case ignored), or "*"
// for every file. "{path}" in a string stands for the file's absolute path.
// An empty string removes the file's entry.
void SetOdbcConnection(const std::string& fileName, const std::string& connection);

// Opens the database file shared and writable: a file with a Jet or ACE
// header through ODBC with the Access driver, any other by SQLite, unless
// SetOdbcConnection named it. On failure: false and one
// MsgDebug line, and for a file that is there but cannot be opened the same
// line in the run log (none when runLogPath is empty); the handle stays as it
// was.
bool JetOpenDB(std::unique_ptr<Database>& database, const std::string& path,
               const std::string& runLogPath);

// Opens the database file read-only and as it lies: unlike JetOpenDB, it
// rewrites no date text. On failure: false and the engine's reason in
// failure, and nothing logged.
bool JetOpenDBReadOnly(std::unique_ptr<Database>& database, const std::string& path,
                       std::string& failure);

// Opens a recordset on an SQL text in the Jet dialect (or a table name) and,
// but for a forward-only one, makes its RecordCount exact. The text's ? take
// the parameters in order; a query run for every row keeps one text that way
// and is prepared once. On an open failure: false and one MsgDebug line.
bool JetOpenRST(Database* database, std::unique_ptr<Recordset>& recordset,
                const std::string& source, int type, const std::vector<Value>& parameters = {});
// The same for a caller that handles the failure itself: after its MsgDebug
// line, the failure is raised.
std::unique_ptr<Recordset> JetOpenRSTOrRaise(Database* database, const std::string& source,
                                             int type, const std::vector<Value>& parameters = {});

// The Jet dialect rewritten for SQLite with Jet's meaning: #date# literals,
// &, True/False, texts compared ignoring case. Left, Mid and & need the
// functions the SQLite backend registers (kRegistered) or are written in
// SQLite's own functions (kBuiltIn, for SQLite reached through ODBC). A
// #date# literal that is no date raises error 3075.
enum class JetFunctions { kRegistered, kBuiltIn };
std::string RewriteJetSql(std::string_view jet, JetFunctions functions = JetFunctions::kRegistered);

}  // namespace ferrix
