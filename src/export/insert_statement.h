// The insert statements of the script and the text pieces of their values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/value.h"

namespace ferrix {

// "1" when the Jet flag is true (-1), otherwise "0".
std::string FlagDigit(const Value& value);
// The decimal digits of the absolute value of ToLng.
std::string AbsoluteDigits(const Value& value);

// An "Insert Into" statement built column by column: "Insert Into " + table +
// " (" + the columns joined by ", " + afterColumns + beforeValues + the values
// joined by ", " + ");".
class InsertStatement {
 public:
  InsertStatement(std::string_view table, std::string_view afterColumns,
                  std::string_view beforeValues);
  void Text(std::string_view column, const Value& value);       // 'SqlStr(value)'
  void Number(std::string_view column, int64_t value);          // decimal, unquoted
  void Quoted(std::string_view column, std::string_view text);  // 'text' as it stands
  std::string Statement() const;

 private:
  void NextColumn(std::string_view column);

  std::string head_;
  std::string columns_;
  std::string middle_;
  std::string values_;
};

}  // namespace ferrix
