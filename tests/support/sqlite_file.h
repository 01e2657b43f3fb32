// A shop database as the tests and the point-of-sale program see it: one
// SQLite file, opened directly, without the program's database layer.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace ferrix::test {

class SqliteFile {
 public:
  // Opens (creates) the file; throws std::runtime_error.
  explicit SqliteFile(const std::string& path, int busyTimeoutMs = 10000);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // Runs one or more statements; throws std::runtime_error when one fails.
  void Execute(const std::string& sql) const;
  // The same in one transaction: a file sync per statement would make a
  // large script slow.
  void ExecuteAtOnce(const std::string& sql) const;
  // The rows of a query with ?1, ?2... bound to texts, each row as its values
  // separated by tabs ("NULL" for null, line breaks shown as \r and \n). Queries may use half_even(x), x
  // rounded to the nearest integer with halves to the even neighbour.
  std::vector<std::string> Rows(const std::string& query,
                                const std::vector<std::string>& texts = {}) const;
  int Number(const std::string& query) const;  // the first value of the first row

  sqlite3* handle() const { return db_; }

 private:
  [[noreturn]] void Fail() const;

  sqlite3* db_ = nullptr;
};

// text as an SQL literal between apostrophes.
std::string Literal(const std::string& text);

}  // namespace ferrix::test
