// One ODBC connection and the statements run on it. The connection is shared
// by the database and its recordsets, which see it close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/column_layout.h"
#include "db/odbc/odbc_call.h"
#include "db/sql_text.h"
#include "db/value.h"

namespace ferrix::odbc {

class Statement;

// A statement that changed rows inside a write transaction: a rollback to a
// savepoint runs those before it again.
struct Write {
  std::string sql;
  std::vector<Value> values;
  int64_t changed;
};

struct Session {
  Handle environment;
  Handle connection;
  bool open = false;
  // The Access driver takes the Jet dialect as written and has a date type;
  // any other driver gets the texts rewritten for SQLite, dates as texts.
  bool access = false;
  std::string quote = "\"";  // around names
  std::string dbms;          // the database's and the driver's names, for the operator
  std::string driver;
  int64_t valueLimit = -1;  // negative: none
  bool inTransaction = false;
  bool writing = false;  // inside BeginTrans
  std::vector<Write> writes;
  std::unordered_map<std::string, std::shared_ptr<Statement>> kept;

  ~Session();
  // Raises kObjectInvalid once closed.
  void CheckOpen() const;
  // Names quoted as the driver quotes them.
  NameQuoter QuoteName() const;
  // The statement of sql, prepared once and kept while the session is open.
  std::shared_ptr<Statement> Kept(const std::string& sql);
  void SetAutocommit(bool on);
  void EndTransaction(SQLSMALLINT completion);
  void Disconnect();
};
using SharedSession = std::shared_ptr<Session>;

// A prepared statement. Values bound stay bound until bound again. Its
// session outlives it: whoever keeps a statement keeps its session too.
class Statement {
 public:
  Statement(Session& session, std::string sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, const Value& value);  // the first ? is 1
  void BindAll(const std::vector<Value>& values);
  // Prepares it now rather than at its first run, so that a text the engine
  // cannot read fails here; raises the driver's error.
  void Prepare();
  // Runs it, closing the rows of its last run first.
  void Execute();
  // The next row; false after the last one.
  bool Fetch();
  // The current row. With asStored, dates stay the texts an engine without
  // a date type holds, so that comparing them again is exact.
  void ReadRow(std::vector<Value>& row, bool asStored = false);
  std::vector<Value> ReadRow(bool asStored = false);
  int64_t RowsChanged() const { return changed_; }
  void CloseRows();
  // The result's columns, known after the first run.
  const SharedLayout& layout() const { return layout_; }

 private:
  struct Bound;

  void Describe();
  void BindParameters(std::vector<Bound>& buffers);
  Value ReadColumn(SQLUSMALLINT column, bool asStored);
  Value ReadText(SQLUSMALLINT column);

  Session& session_;
  std::string sql_;
  Handle handle_;
  std::vector<Value> values_;
  std::vector<Bound> bound_;        // their buffers, read by the driver while it runs
  std::vector<SQLSMALLINT> types_;  // of the result's columns
  SharedLayout layout_;
  bool rowsOpen_ = false;
  int64_t changed_ = 0;
};

}  // namespace ferrix::odbc
