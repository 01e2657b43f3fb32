#include "export/insert_statement.h"

#include <charconv>
#include <cstdlib>

#include "db/convert.h"
#include "export/head_office_text.h"

namespace ferrix {

std::string FlagDigit(const Value& value) {
  return ToLng(value) == -1 ? "1" : "0";
}

std::string AbsoluteDigits(const Value& value) {
  return std::to_string(std::llabs(int64_t{ToLng(value)}));
}

InsertStatement::InsertStatement(std::string_view table, std::string_view afterColumns,
                                 std::string_view beforeValues)
    : head_("Insert Into " + std::string(table) + " ("),
      middle_(std::string(afterColumns) + std::string(beforeValues)) {
  // Room for a wide row, so that building it seldom grows the texts.
  columns_.reserve(1024);
  values_.reserve(1024);
}

void InsertStatement::Text(std::string_view column, const Value& value) {
  NextColumn(column);
  values_ += '\'';
  AppendSqlStr(values_, value);
  values_ += '\'';
}

void InsertStatement::Number(std::string_view column, int64_t value) {
  NextColumn(column);
  char digits[24];
  values_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void InsertStatement::Quoted(std::string_view column, std::string_view text) {
  NextColumn(column);
  values_ += '\'';
  values_ += text;
  values_ += '\'';
}

// The column, and the separator before its value.
void InsertStatement::NextColumn(std::string_view column) {
  if (!columns_.empty()) {
    columns_ += ", ";
    values_ += ", ";
  }
  columns_ += column;
}

std::string InsertStatement::Statement() const {
  std::string statement;
  statement.reserve(head_.size() + columns_.size() + middle_.size() + values_.size() + 2);
  statement.append(head_).append(columns_).append(middle_).append(values_).append(");");
  return statement;
}

}  // namespace ferrix
