#include "db/engine.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>

#include "db/jet.h"
#include "db/sql_text.h"
#include "log/log.h"

namespace ferrix::engine {
namespace {

bool IsDateType(const char* declared) {
  // SQLite gives no declared type for an expression or a function result, so such a column is
  // never read as a date.
  if (!declared) return false;
  return EqualsNoCase(declared, "DATE") || EqualsNoCase(declared, "DATETIME") ||
         EqualsNoCase(declared, "TIME");
}

// Read through the column's value: each column call of the engine's
// interface pays for its error bookkeeping, and a text took three of them.
// The value is used before the next step, on the connection's one thread.
Value ColumnValue(sqlite3_stmt* statement, int column, bool isDate) {
  sqlite3_value* value = sqlite3_column_value(statement, column);
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
      return sqlite3_value_double(value);
    default: {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
      // The length is asked for after the text, because fetching the text may convert the value
      // and change its size. Taking the length also keeps zero bytes inside the text.
      std::string text(bytes ? bytes : "", sqlite3_value_bytes(value));
      if (isDate) {
        // Text that does not parse as a date is still returned, as a plain string.
        if (auto moment = DateTime::Parse(text)) return *moment;
      }
      return text;
    }
  }
}

// The engine's "string or blob too big", with the limit the value went over.
Error ValueTooLong(sqlite3* database) {
  // A limit of -1 only asks for the current value and changes nothing.
  const int limit = sqlite3_limit(database, SQLITE_LIMIT_LENGTH, -1);
  return Error(kValueTooLong, "value longer than " + std::to_string(limit) + " bytes");
}

[[noreturn]] void RaisePrepareFailure(sqlite3* database) {
  // An empty text or a lone comment compiles without error but gives no statement, so the engine
  // has no message of its own for it.
  if (sqlite3_errcode(database) == SQLITE_OK) Raise(kInvalidSql);  // no statement
  RaiseEngine(database);
}

}  // namespace

// Reads the connection's latest error, so it must run before another call on the same connection
// replaces it.
void RaiseEngine(sqlite3* database) {
  throw Error(sqlite3_errcode(database), sqlite3_errmsg(database));
}

sqlite3* Connected(const SharedHandle& handle) {
  if (!handle || !handle->database()) Raise(kObjectInvalid);
  return handle->database();
}

ColumnLayout LayoutOf(sqlite3_stmt* statement) {
  std::vector<std::string> names(sqlite3_column_count(statement));
  std::vector<bool> dates(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    names[i] = sqlite3_column_name(statement, static_cast<int>(i));
    dates[i] = IsDateType(sqlite3_column_decltype(statement, static_cast<int>(i)));
  }
  return ColumnLayout(std::move(names), std::move(dates));
}

KeptStatement Connection::TryPrepared(const std::string& sql) {
  // Texts that change from row to row must not fill the memory.
  constexpr size_t kKeptStatements = 256;
  if (const auto kept = statements_.find(sql); kept != statements_.end()) {
    sqlite3_reset(kept->second.statement.get());
    return kept->second;
  }
  SharedStatement statement(TryPrepare(database_, sql).release(), StatementDeleter{});
  if (!statement) return {};
  if (statements_.size() >= kKeptStatements) statements_.clear();
  KeptStatement kept{statement, std::make_shared<const ColumnLayout>(LayoutOf(statement.get()))};
  statements_.emplace(sql, kept);
  return kept;
}

KeptStatement Connection::Prepared(const std::string& sql) {
  KeptStatement kept = TryPrepared(sql);
  if (!kept.statement) RaisePrepareFailure(database_);
  return kept;
}

// Gives the table's name as the database spells it. A missing table is remembered too, as an empty
// optional, so asking again runs no query.
const std::optional<std::string>& Connection::TableName(const std::string& name) {
  if (const auto known = tables_.find(name); known != tables_.end()) return known->second;
  const SharedStatement statement =
      Prepared("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
          .statement;
  Bind(statement.get(), 1, Value(name));
  std::optional<std::string> table;
  if (Step(statement.get())) {
    table = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  }
  // The name is copied before this reset, which invalidates the column's text. Without the reset
  // the kept statement would stay open after its row and hold its read lock.
  sqlite3_reset(statement.get());
  return tables_.emplace(name, std::move(table)).first->second;
}

void Connection::Close() {
  if (!database_) return;
  statements_.clear();
  // Deferred by the engine until the recordsets' statements are finalized.
  sqlite3_close_v2(database_);
  database_ = nullptr;
}

Statement TryPrepare(sqlite3* database, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  // On failure, SQLite leaves the statement null. Only the first statement of the text is
  // compiled, as no pointer for the rest is passed.
  sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  return Statement(statement);
}

void StatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

Statement Prepare(sqlite3* database, const std::string& sql) {
  Statement statement = TryPrepare(database, sql);
  if (!statement) RaisePrepareFailure(database);
  return statement;
}

bool Step(sqlite3_stmt* statement) {
  const int result = sqlite3_step(statement);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  sqlite3* database = sqlite3_db_handle(statement);
  const int code = sqlite3_errcode(database);
  // The error is built before the reset, while the connection still holds the failed step's code
  // and message. The reset then makes a kept statement usable again.
  const Error error =
      code == SQLITE_TOOBIG ? ValueTooLong(database) : Error(code, sqlite3_errmsg(database));
  sqlite3_reset(statement);
  throw error;
}

void RunKept(Connection& connection, const std::string& sql) {
  const SharedStatement statement = connection.Prepared(sql).statement;
  Step(statement.get());
  sqlite3_reset(statement.get());
}

void Exec(sqlite3* database, const char* sql) {
  if (sqlite3_exec(database, sql, nullptr, nullptr, nullptr) != SQLITE_OK) RaiseEngine(database);
}

// Refills the caller's vector, so reading many rows reuses its storage. dateColumns sets how many
// columns are read and needs one flag per column of the statement.
void ReadRow(sqlite3_stmt* statement, const std::vector<bool>& dateColumns,
             std::vector<Value>& row) {
  row.resize(dateColumns.size());
  for (size_t i = 0; i < dateColumns.size(); ++i) {
    row[i] = ColumnValue(statement, static_cast<int>(i), dateColumns[i]);
  }
}

std::vector<Value> ReadRow(sqlite3_stmt* statement, const std::vector<bool>& dateColumns) {
  std::vector<Value> row;
  ReadRow(statement, dateColumns, row);
  return row;
}

void BindAll(sqlite3_stmt* statement, const std::vector<Value>& values) {
  // SQLite counts parameters from 1, so values[0] goes to parameter 1.
  for (size_t i = 0; i < values.size(); ++i) Bind(statement, static_cast<int>(i + 1), values[i]);
}

// The statement must be fresh or reset, as SQLite refuses to bind while one is being stepped.
void Bind(sqlite3_stmt* statement, int index, const Value& value) {
  struct Binder {
    sqlite3_stmt* statement;
    int index;
    void operator()(std::monostate) const { sqlite3_bind_null(statement, index); }
    // Jet flags: -1 is true.
    void operator()(bool v) const { sqlite3_bind_int(statement, index, v ? -1 : 0); }
    void operator()(int64_t v) const { sqlite3_bind_int64(statement, index, v); }
    void operator()(double v) const { sqlite3_bind_double(statement, index, v); }
    void operator()(const std::string& v) const { BindText(v); }
    void operator()(const DateTime& v) const { BindText(v.Text()); }
    void BindText(const std::string& text) const {
      // SQLITE_TRANSIENT makes SQLite copy the bytes; a date's text is a temporary that is gone
      // before the statement is stepped.
      sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
    }
  };
  std::visit(Binder{statement, index}, value.data());
}

}  // namespace ferrix::engine
