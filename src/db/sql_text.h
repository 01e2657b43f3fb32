// Reading SQL texts of the Jet dialect: a small lexer that knows quoted
// literals, [names] and #dates#, and the shape of a one-table query.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/jet.h"
#include "sysutil/text.h"

namespace ferrix {

enum class TokenKind { Space, Word, Text, Name, Date, Symbol };

struct Token {
  TokenKind kind;
  std::string_view text;
};

std::vector<Token> Tokenize(std::string_view sql);

// A name between double quotes, for a statement of the engine.
std::string QuoteName(std::string_view name);

// A name written as a bare word or a [bracketed] / "quoted" name.
bool IsBareName(std::string_view sql);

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
