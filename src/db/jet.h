// The shop databases (SQLite files holding the tables of the point-of-sale
// program) opened the way the exporters and the settlement expect: a database
// handle, and recordsets whose RecordCount is exact after opening.
//
// Recordset operations raise ferrix::Error (as the engine raises its errors)
// and every caller traps them in its own handler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

struct sqlite3;

namespace ferrix {
namespace engine {
class Connection;
}

constexpr int dbOpenTable = 1;
constexpr int dbOpenDynaset = 2;
// Read-only, the rows read at opening: no row is read again by its rowid.
constexpr int dbOpenSnapshot = 4;
// Read-only and read as visited, MoveNext only; the file stays read-locked
// until the recordset is closed, and RecordCount counts the rows visited.
constexpr int dbOpenForwardOnly = 8;

// Error numbers that callers rely on.
constexpr long kNoCurrentRecord = 3021;
constexpr long kItemNotFound = 3265;
constexpr long kOdbcConnectFailed = 3151;
// Another user changed the row meanwhile.
constexpr long kWriteConflict = 3197;
// A value longer than its database's value limit (the engine's "too big").
constexpr long kValueTooLong = 18;

class Database {
 public:
  explicit Database(sqlite3* handle);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Close();  // also closes the recordsets opened on it
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  // A read transaction: the reads until EndRead see one state of the file and
  // take its lock once. EndRead does nothing when none is open.
  void BeginRead();
  void EndRead();
  // Inside a transaction (BeginTrans or BeginRead) that has not ended: the
  // engine ends one by itself on some failures.
  bool InTransaction() const;
  // The path of the file, as the engine opened it.
  std::string FileName() const;
  // Recordsets opened from here on read no value longer than bytes: reading a
  // row that holds one raises kValueTooLong instead, so that no single value
  // can fill the memory. Writes are not limited.
  void SetValueLimit(int64_t bytes);
  sqlite3* handle() const;  // null once closed
  // Shared with the recordsets, which see the handle go when it is closed.
  const std::shared_ptr<engine::Connection>& shared_handle() const { return handle_; }

 private:
  std::shared_ptr<engine::Connection> handle_;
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
  // The current row's place in its table (its rowid), which stays valid after
  // the recordset is closed; a recordset that is not updatable has none
  // (error 3027).
  virtual int64_t Bookmark() const = 0;
  virtual void Close() = 0;
};

// Opens the database file shared and writable. On failure: false and one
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
// &, True/False, texts compared ignoring case. A #date# literal that is no
// date raises error 3075.
std::string RewriteJetSql(std::string_view jet);

}  // namespace ferrix
