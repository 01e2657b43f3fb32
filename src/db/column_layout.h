// A result's columns: their names, which hold dates, and where a name is.
// Made once for a prepared statement and shared by every recordset opened on
// it, so a query opened for every row looks each name up once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sysutil/text.h"

namespace ferrix {

class ColumnLayout {
 public:
  ColumnLayout(std::vector<std::string> names, std::vector<bool> dates);
  const std::vector<bool>& dates() const { return dates_; }
  const std::vector<std::string>& names() const { return names_; }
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

}  // namespace ferrix
