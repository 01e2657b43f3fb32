// The shop's databases as the point-of-sale program sees them: data.mdb, with
// config.mdb attached as "config".
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace ferrix::test {

class ShopDatabase {
 public:
  explicit ShopDatabase(const std::string& folder);  // throws std::runtime_error
  ~ShopDatabase();
  ShopDatabase(const ShopDatabase&) = delete;
  ShopDatabase& operator=(const ShopDatabase&) = delete;

  // Runs one or more statements; throws std::runtime_error when one fails.
  void Execute(const std::string& sql) const;
  // The rows of a query with ?1, ?2... bound to texts, each row as its values
  // separated by tabs. Queries may use half_even(x), x rounded to the nearest
  // integer with halves to the even neighbour.
  std::vector<std::string> Rows(const std::string& query,
                                const std::vector<std::string>& texts = {}) const;
  int Number(const std::string& query) const;  // the first value of the first row

 private:
  [[noreturn]] void Fail() const;

  sqlite3* db_ = nullptr;
};

// text as an SQL literal between apostrophes.
std::string Literal(const std::string& text);

}  // namespace ferrix::test
