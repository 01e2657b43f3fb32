#include "db/sql_text.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <unordered_map>

#include "db/jet.h"
#include "db/jet_errors.h"
#include "db/value.h"
#include "log/log.h"

namespace ferrix {
namespace {

bool IsWordChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || c == '_' || byte >= 0x80;
}

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// End of a literal opened at pos; a doubled closing character stands for
// itself except in [names]. An unclosed literal runs to the end.
size_t QuotedEnd(std::string_view sql, size_t pos, char close) {
  for (size_t i = pos + 1; i < sql.size(); ++i) {
    if (sql[i] != close) continue;
    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

size_t TokenEnd(std::string_view sql, size_t pos, TokenKind& kind) {
  const char c = sql[pos];
  auto runEnd = [&](bool (*belongs)(char)) {
    size_t end = pos;
    while (end < sql.size() && belongs(sql[end])) ++end;
    return end;
  };
  if (IsSpace(c)) {
    kind = TokenKind::Space;
    return runEnd(IsSpace);
  }
  if (IsWordChar(c)) {
    kind = TokenKind::Word;
    return runEnd(IsWordChar);
  }
  if (c == '\'') {
    kind = TokenKind::Text;
    return QuotedEnd(sql, pos, '\'');
  }
  if (c == '"' || c == '[') {
    kind = TokenKind::Name;
    return QuotedEnd(sql, pos, c == '[' ? ']' : '"');
  }
  const size_t dateClose = c == '#' ? sql.find('#', pos + 1) : std::string_view::npos;
  if (dateClose != std::string_view::npos) {
    kind = TokenKind::Date;
    return dateClose + 1;
  }
  kind = TokenKind::Symbol;
  return pos + 1;
}

bool IsWord(const Token& token, std::string_view word) {
  return token.kind == TokenKind::Word && EqualsNoCase(token.text, word);
}

bool IsAnyWord(const Token& token, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return IsWord(token, word); });
}

bool IsSymbol(const Token& token, char symbol) {
  return token.kind == TokenKind::Symbol && token.text[0] == symbol;
}

std::vector<Token> WithoutSpaces(std::vector<Token> tokens) {
  std::erase_if(tokens, [](const Token& t) { return t.kind == TokenKind::Space; });
  return tokens;
}

// An aggregate or window call anywhere makes rows stop being table rows.
bool HasAggregate(const std::vector<Token>& tokens) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (IsWord(tokens[i], "OVER")) return true;
    const bool call = i + 1 < tokens.size() && IsSymbol(tokens[i + 1], '(');
    if (call &&
        IsAnyWord(tokens[i], {"COUNT", "SUM", "AVG", "MIN", "MAX", "TOTAL", "GROUP_CONCAT"})) {
      return true;
    }
  }
  return false;
}

// Index of the first token from `from` on, outside parentheses, that is one
// of the words; tokens.size() when there is none.
size_t FindTopLevel(const std::vector<Token>& tokens, size_t from,
                    std::initializer_list<std::string_view> words) {
  int depth = 0;
  for (size_t i = from; i < tokens.size(); ++i) {
    if (IsSymbol(tokens[i], '(')) ++depth;
    if (IsSymbol(tokens[i], ')')) --depth;
    if (depth == 0 && IsAnyWord(tokens[i], words)) return i;
  }
  return tokens.size();
}

std::string Unquoted(const Token& token) {
  if (token.kind != TokenKind::Name) return std::string(token.text);
  return std::string(token.text.substr(1, token.text.size() - 2));
}

// A Jet #date# literal as a quoted text in the form the files hold, without
// a collation, so that a date column's index still serves the comparison. A
// literal that is no date is Jet's error 3075, not a comparison of texts.
std::string DateLiteral(std::string_view literal) {
  const std::optional<DateTime> moment = DateTime::Parse(literal.substr(1, literal.size() - 2));
  if (!moment) {
    throw Error(engine::kDateSyntaxError,
                "Syntax error in date in query expression '" + std::string(literal) + "'.");
  }
  return "'" + moment->Text() + "'";
}

// The next token after i that is not a space; tokens.size() when there is none.
size_t NextToken(const std::vector<Token>& tokens, size_t i) {
  size_t next = i + 1;
  while (next < tokens.size() && tokens[next].kind == TokenKind::Space) ++next;
  return next;
}

bool IsCall(const std::vector<Token>& tokens, size_t i, std::string_view function) {
  if (!IsWord(tokens[i], function)) return false;
  const size_t next = NextToken(tokens, i);
  return next < tokens.size() && IsSymbol(tokens[next], '(');
}

// The comma after the first argument of the call at i; tokens.size() when
// there is none.
size_t FirstArgumentEnd(const std::vector<Token>& tokens, size_t i) {
  int depth = 0;
  for (size_t t = NextToken(tokens, i); t < tokens.size(); ++t) {
    if (IsSymbol(tokens[t], '(')) ++depth;
    if (IsSymbol(tokens[t], ')') && --depth == 0) break;
    if (depth == 1 && IsSymbol(tokens[t], ',')) return t;
  }
  return tokens.size();
}

// Jet's & binds more loosely than arithmetic and reads a Null as an empty
// text unless all its operands are Null; SQLite's || binds tighter than any
// arithmetic and gives Null for any Null. A chain a & b & c is therefore
// written as the call JetConcat(a, b, c), its operands as Jet delimits them,
// or without that function as a CASE that says the same (BuiltInConcat).

// Tokens that end an operand of &: operators binding more loosely, list
// separators and clause words.
bool EndsConcatOperand(const Token& token) {
  if (token.kind == TokenKind::Symbol) {
    return std::string_view("&,;=<>").find(token.text[0]) != std::string_view::npos;
  }
  return IsAnyWord(token, {"AND",  "OR",    "NOT",     "XOR",      "EQV",    "IMP",   "LIKE",
                           "IS",   "IN",    "BETWEEN", "AS",       "FROM",   "WHERE", "SELECT",
                           "ON",   "ORDER", "GROUP",   "BY",       "HAVING", "THEN",  "ELSE",
                           "WHEN", "CASE",  "END",     "DISTINCT", "JOIN",   "UNION", "ESCAPE"});
}

// The operand of & beside tokens[amp], walked away from it by `step` (-1 to
// the left, +1 to the right) up to a token that ends it.
struct Operand {
  size_t outermost;  // its farthest token from the &, spaces aside
  size_t stop;       // the token that ended it; tokens.size() at the end of the text
};

Operand OperandBeside(const std::vector<Token>& tokens, size_t amp, int step) {
  const char inward = step > 0 ? '(' : ')';
  const char outward = step > 0 ? ')' : '(';
  const auto count = static_cast<ptrdiff_t>(tokens.size());
  Operand operand{amp, tokens.size()};
  int depth = 0;
  for (ptrdiff_t i = static_cast<ptrdiff_t>(amp) + step; i >= 0 && i < count; i += step) {
    const Token& token = tokens[i];
    if (IsSymbol(token, inward)) {
      ++depth;
    } else if ((IsSymbol(token, outward) && depth-- == 0) ||
               (depth == 0 && EndsConcatOperand(token))) {
      operand.stop = static_cast<size_t>(i);
      break;
    }
    if (token.kind != TokenKind::Space) operand.outermost = static_cast<size_t>(i);
  }
  return operand;
}

// What a token of a & chain becomes around and instead of itself.
struct ConcatMarks {
  std::vector<int> calls;        // "JetConcat(" before the token, per chain starting there
  std::vector<int> closes;       // ")" after it, per chain ending there
  std::vector<bool> separators;  // the & itself, written as ","
};

ConcatMarks MarkConcatChains(const std::vector<Token>& tokens) {
  ConcatMarks marks{std::vector<int>(tokens.size()), std::vector<int>(tokens.size()),
                    std::vector<bool>(tokens.size())};
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!IsSymbol(tokens[i], '&') || marks.separators[i]) continue;
    ++marks.calls[OperandBeside(tokens, i, -1).outermost];
    Operand right{i, i};
    do {
      marks.separators[right.stop] = true;
      right = OperandBeside(tokens, right.stop, +1);
    } while (right.stop < tokens.size() && IsSymbol(tokens[right.stop], '&'));
    ++marks.closes[right.outermost];
  }
  return marks;
}

// Appends a piece of SQL so that it cannot run into the text before it: Jet
// reads "1--1" as 1 minus -1, SQLite would read "--" as the start of a
// comment and drop the rest of the query.
void AppendApart(std::string& sql, std::string_view piece) {
  if (!sql.empty() && sql.back() == '-' && piece.starts_with('-')) sql += ' ';
  sql += piece;
}

// A & chain being written without JetConcat: where it begins in the text
// written, and where each of its operands after the first does.
struct OpenChain {
  size_t start;
  std::vector<size_t> operands;
};

// (CASE WHEN COALESCE(a, b) IS NULL THEN NULL ELSE COALESCE(a, '') ||
// COALESCE(b, '') END), in place of the chain's operands written from start.
void CloseBuiltInChain(std::string& sql, const OpenChain& chain) {
  std::vector<std::string> operands;
  size_t from = chain.start;
  for (const size_t next : chain.operands) {
    operands.push_back(sql.substr(from, next - from));
    from = next;
  }
  operands.push_back(sql.substr(from));
  std::string any, joined;
  for (const std::string& operand : operands) {
    any += (any.empty() ? "" : ", ") + operand;
    joined += (joined.empty() ? "COALESCE(" : " || COALESCE(") + operand + ", '')";
  }
  sql.resize(chain.start);
  AppendApart(sql, "(CASE WHEN COALESCE(" + any + ") IS NULL THEN NULL ELSE " + joined + " END)");
}

}  // namespace

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  for (size_t pos = 0; pos < sql.size();) {
    TokenKind kind;
    const size_t end = TokenEnd(sql, pos, kind);
    tokens.push_back(Token{kind, sql.substr(pos, end - pos)});
    pos = end;
  }
  return tokens;
}

std::string QuoteName(std::string_view name, std::string_view quote) {
  std::string quoted(quote);
  for (char c : name)
    quoted += quote.size() == 1 && c == quote[0] ? std::string(2, c) : std::string(1, c);
  return quoted + std::string(quote);
}

std::string SourceQuery(const std::string& source) {
  const std::vector<Token> tokens = WithoutSpaces(Tokenize(source));
  const bool bareName = tokens.size() == 1 &&
                        (tokens[0].kind == TokenKind::Word || tokens[0].kind == TokenKind::Name);
  return bareName ? "SELECT * FROM " + source : source;
}

std::optional<SingleTableQuery> ParseSingleTableQuery(std::string_view sql) {
  const std::vector<Token> tokens = WithoutSpaces(Tokenize(sql));
  if (tokens.size() < 4 || !IsWord(tokens[0], "SELECT") || IsWord(tokens[1], "DISTINCT") ||
      HasAggregate(tokens)) {
    return std::nullopt;
  }
  const size_t from = FindTopLevel(tokens, 1, {"FROM"});
  if (from == 1 || from + 1 >= tokens.size()) return std::nullopt;
  const Token& table = tokens[from + 1];
  if (table.kind != TokenKind::Word && table.kind != TokenKind::Name) return std::nullopt;
  const size_t next = from + 2;
  if (next < tokens.size() && !IsAnyWord(tokens[next], {"WHERE", "ORDER", "LIMIT"})) {
    return std::nullopt;
  }
  if (FindTopLevel(tokens, next, {"GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW"}) !=
      tokens.size()) {
    return std::nullopt;
  }
  auto offset = [&](std::string_view part) {
    return static_cast<size_t>(part.data() - sql.data());
  };
  const size_t listStart = offset(tokens[0].text) + tokens[0].text.size();
  const size_t tableEnd = offset(table.text) + table.text.size();
  return SingleTableQuery{std::string(sql.substr(listStart, offset(tokens[from].text) - listStart)),
                          std::string(table.text), Unquoted(table),
                          std::string(sql.substr(tableEnd))};
}

std::string RewriteJetSql(std::string_view jet, JetFunctions functions) {
  const bool registered = functions == JetFunctions::kRegistered;
  const std::vector<Token> tokens = Tokenize(jet);
  const ConcatMarks concat = MarkConcatChains(tokens);
  // Left(x, n) without the registered function is substr(x, 1, n).
  std::vector<bool> leftCommas(tokens.size() + 1);
  std::vector<OpenChain> chains;  // innermost last
  std::string sql;
  sql.reserve(jet.size() + 16);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    for (int call = 0; call < concat.calls[i]; ++call) {
      if (registered) {
        AppendApart(sql, "JetConcat(");
      } else {
        chains.push_back({sql.size(), {}});
      }
    }
    if (concat.separators[i]) {
      if (registered) {
        AppendApart(sql, ",");
      } else {
        chains.back().operands.push_back(sql.size());
      }
    } else if (token.kind == TokenKind::Date) {
      AppendApart(sql, DateLiteral(token.text));
    } else if (token.kind == TokenKind::Text) {
      // Jet compares texts ignoring letter case; a collation on the literal
      // decides every comparison it takes part in, whatever the column's.
      AppendApart(sql, std::string(token.text) + " COLLATE NOCASE");
    } else if (IsWord(token, "True")) {
      AppendApart(sql, "(-1)");  // in parentheses: "1-True" must not become "1--1"
    } else if (IsWord(token, "False")) {
      AppendApart(sql, "(0)");
    } else if (IsCall(tokens, i, "Left") && registered) {
      // The engine's parser takes LEFT for a join keyword unless it is quoted.
      AppendApart(sql, "\"" + std::string(token.text) + "\"");
    } else if (IsCall(tokens, i, "Left") || (IsCall(tokens, i, "Mid") && !registered)) {
      if (IsWord(token, "Left")) leftCommas[FirstArgumentEnd(tokens, i)] = true;
      AppendApart(sql, "substr");
    } else if (leftCommas[i]) {
      AppendApart(sql, ", 1,");
    } else {
      AppendApart(sql, token.text);
    }
    for (int close = 0; close < concat.closes[i]; ++close) {
      if (registered) {
        AppendApart(sql, ")");
      } else {
        CloseBuiltInChain(sql, chains.back());
        chains.pop_back();
      }
    }
  }
  return sql;
}

const std::string& EngineSql(const std::string& source, JetFunctions functions) {
  constexpr size_t kKeptTexts = 256;
  thread_local std::unordered_map<std::string, std::string> rewritten[2];
  auto& kept = rewritten[functions == JetFunctions::kRegistered ? 0 : 1];
  if (const auto known = kept.find(source); known != kept.end()) return known->second;
  std::string sql = RewriteJetSql(SourceQuery(source), functions);
  if (kept.size() >= kKeptTexts) kept.clear();
  return kept.emplace(source, std::move(sql)).first->second;
}

}  // namespace ferrix
