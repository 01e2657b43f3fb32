// Reading SQL texts of the Jet dialect: a small lexer that knows quoted
// literals, [names] and #dates#, and the shape of a one-table query.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/jet.h"
#include "db/value.h"
#include "sysutil/text.h"

namespace ferrix {

enum class TokenKind { Space, Word, Text, Name, Date, Symbol };

struct Token {
  TokenKind kind;
  std::string_view text;
};

std::vector<Token> Tokenize(std::string_view sql);

// A name between quotes (SQLite's double quotes unless told), a quote in it
// doubled, for a statement of the engine.
std::string QuoteName(std::string_view name, std::string_view quote = "\"");
using NameQuoter = std::function<std::string(std::string_view)>;

// "a = ? AND b IS NULL": each of the columns holds its value, as every
// engine reads it (unlike "IS ?"). The values of its ? are added to
// parameters.
template <typename Columns>
std::string ColumnsEqual(const Columns& columns, const NameQuoter& quote,
                         std::span<const Value> values, std::vector<Value>& parameters) {
  std::string condition;
  size_t i = 0;
  for (const auto& column : columns) {
    condition += (i ? " AND " : "") + quote(column);
    if (values[i].IsNull()) {
      condition += " IS NULL";
    } else {
      condition += " = ?";
      parameters.push_back(values[i]);
    }
    ++i;
  }
  return condition;
}

// The query of a source: a bare name (a word, a [bracketed] or "quoted"
// name) opens its whole table; any other source is a query already.
std::string SourceQuery(const std::string& source);

// "SELECT list FROM table [WHERE ...] [ORDER BY ...]" over one table, without
// aggregates, grouping or compounds: each result row is one row of the table.
struct SingleTableQuery {
  std::string list;        // the select list as written
  std::string tableToken;  // the table as written
  std::string table;       // the table's name without delimiters
  std::string rest;        // everything after the table
};

std::optional<SingleTableQuery> ParseSingleTableQuery(std::string_view sql);

// The engine's text of a source in the Jet dialect (a bare name opens its
// whole table). The same few sources are opened row after row, so each is
// rewritten once.
const std::string& EngineSql(const std::string& source, JetFunctions functions);

}  // namespace ferrix
