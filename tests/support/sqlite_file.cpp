/*
 * Opens an SQLite database for tests, runs statements on it and returns query results as one line
 * of text per row. Errors after opening go through Fail, which throws SQLite's message for the
 * latest error on this connection, so it has to be called before anything else uses db_.
 */
#include "support/sqlite_file.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace ferrix::test {
namespace {

void HalfEven(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  // llrint rounds halves to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5
  // gives 4.
  sqlite3_result_int64(context, std::llrint(sqlite3_value_double(args[0])));
}

// Line breaks shown as \r and \n, so that a row stays one line.
std::string ShownValue(const std::string& value) {
  std::string shown;
  for (char c : value) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

SqliteFile::SqliteFile(const std::string& path, int busyTimeoutMs) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    // A failed open can still leave a handle to free, and the destructor will not run after the
    // throw.
    sqlite3_close(db_);
    throw std::runtime_error(path + ": cannot be opened");
  }
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  sqlite3_create_function(db_, "half_even", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          HalfEven, nullptr, nullptr);
}

SqliteFile::~SqliteFile() {
  sqlite3_close(db_);
}

void SqliteFile::Fail() const {
  throw std::runtime_error(sqlite3_errmsg(db_));
}

void SqliteFile::Execute(const std::string& sql) const {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

void SqliteFile::ExecuteAtOnce(const std::string& sql) const {
  // On an error sqlite3_exec stops before COMMIT, and closing the connection rolls back what was
  // done; sql must not open a transaction itself.
  Execute("BEGIN;" + sql + ";COMMIT;");
}

std::vector<std::string> SqliteFile::Rows(const std::string& query,
                                            const std::vector<std::string>& texts) const {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, query.c_str(), -1, &raw, nullptr) != SQLITE_OK) Fail();
  // Finalizes on a throw too; sqlite3_close refuses while a statement is open.
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, sqlite3_finalize);
  for (size_t i = 0; i < texts.size(); ++i) {
    sqlite3_bind_text(raw, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
  }
  std::vector<std::string> rows;
  int step;
  while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < sqlite3_column_count(raw); ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
      // A row of 1, null and 'a' becomes 1, NULL and a with tabs between.
      row += (column ? "\t" : "") + ShownValue(text ? text : "NULL");
    }
    rows.push_back(row);
  }
  // The loop also ends on an error, which would otherwise pass for a shorter result.
  if (step != SQLITE_DONE) Fail();
  return rows;
}

int SqliteFile::Number(const std::string& query) const {
  const std::vector<std::string> rows = Rows(query);
  if (rows.empty()) throw std::runtime_error("no row: " + query);
  return std::stoi(rows.front());
}

std::string Literal(const std::string& text) {
  std::string literal = "'";
  // Kim's becomes 'Kim''s'.
  for (char c : text) literal += c == '\'' ? "''" : std::string(1, c);
  return literal + "'";
}

}  // namespace ferrix::test
