#include "db/date_texts.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "db/engine.h"
#include "db/recordset.h"
#include "db/sql_text.h"
#include "db/value.h"
#include "sysutil/path.h"

namespace ferrix {
namespace {

using namespace engine;

// The file change counter of the database header, which every committed
// write changes; nothing when the file cannot be read.
std::optional<uint32_t> ChangeCounter(const std::string& path) {
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  std::array<unsigned char, 28> header{};
  if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
  return uint32_t{header[24]} << 24 | uint32_t{header[25]} << 16 | uint32_t{header[26]} << 8 |
         header[27];
}

// The change counter of each file as it was when its dates were last found
// in order.
std::map<std::string, uint32_t>& CheckedFiles() {
  static std::map<std::string, uint32_t> checked;
  return checked;
}

struct DateColumn {
  std::string table;  // both quoted for the statements
  std::string column;
  bool indexed;  // the first column of a whole index in the binary order
};

std::vector<std::string> ColumnTexts(sqlite3* database, const std::string& sql, int column) {
  std::vector<std::string> texts;
  Statement statement = Prepare(database, sql);
  while (Step(statement.get())) {
    texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column)));
  }
  return texts;
}

// Whether a whole index of the table begins with the column in the binary
// order: its distinct values can then be read from the index alone.
bool LeadsAnIndex(sqlite3* database, const std::string& table, const std::string& column) {
  Statement leads = Prepare(database,
                            "SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_xinfo(l.name) "
                            "AS i WHERE l.partial = 0 AND i.seqno = 0 AND i.coll = 'BINARY' AND "
                            "i.name = ?2 COLLATE NOCASE");
  sqlite3_bind_text(leads.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(leads.get(), 2, column.c_str(), -1, SQLITE_TRANSIENT);
  return Step(leads.get());
}

std::vector<DateColumn> DateColumns(sqlite3* database) {
  std::vector<DateColumn> columns;
  for (const std::string& table : ColumnTexts(
           database,
           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", 0)) {
    Statement info = Prepare(database, "SELECT name, type FROM pragma_table_info(?)");
    sqlite3_bind_text(info.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (Step(info.get())) {
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
      if (!type || !EqualsNoCase(type, "DATE")) continue;
      const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
      columns.push_back(
          {QuoteName(table), QuoteName(column), LeadsAnIndex(database, table, column)});
    }
  }
  return columns;
}

struct Rewrite {
  int64_t rowid;
  std::string text;
};

// The text of a date alone in the standard form, as the engine's GLOB
// '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' matches it.
bool IsStandardDateText(std::string_view text) {
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// Whether the column may hold a text in another form. An indexed column is
// read one value per date from its index, which costs a fraction of reading
// every row; any other column is read row by row all the same.
bool MayHoldOddTexts(sqlite3* database, const DateColumn& date) {
  if (!date.indexed) return true;
  Statement values =
      TryPrepare(database, "SELECT DISTINCT " + date.column + " COLLATE BINARY FROM " + date.table);
  if (!values) return true;
  while (Step(values.get())) {
    if (sqlite3_column_type(values.get(), 0) != SQLITE_TEXT) continue;
    const std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(values.get(), 0)),
                                sqlite3_column_bytes(values.get(), 0));
    if (!IsStandardDateText(text)) return true;
  }
  return false;
}

// Rows one statement reads at the most: the file is locked against the
// till's writes for the read of one window of rows, not of the whole table.
constexpr int kRowsPerWindow = 20000;

// The rowid that ends the window of rows from the given one on; nothing when
// the rest of the table fits in it.
std::optional<int64_t> WindowEnd(sqlite3_stmt* windowEnd, int64_t from) {
  sqlite3_bind_int64(windowEnd, 1, from);
  std::optional<int64_t> end;
  if (Step(windowEnd)) end = sqlite3_column_int64(windowEnd, 0);
  sqlite3_reset(windowEnd);
  return end;
}

// The rows whose text reads as a date in another form; the standard form of
// a date alone is matched by the engine, so only the others are parsed.
std::vector<Rewrite> OddDateTexts(sqlite3* database, const DateColumn& date) {
  std::vector<Rewrite> rewrites;
  // A table without rowids cannot be rewritten by row; it is left as it is.
  Statement odd =
      TryPrepare(database, "SELECT rowid, " + date.column + " FROM " + date.table +
                               " WHERE rowid >= ?1 AND rowid <= ?2 AND typeof(" + date.column +
                               ") = 'text' AND " + date.column +
                               " NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'");
  if (!odd) return rewrites;
  Statement windowEnd = Prepare(database, "SELECT rowid FROM " + date.table +
                                              " WHERE rowid >= ?1 ORDER BY rowid LIMIT 1 OFFSET " +
                                              std::to_string(kRowsPerWindow - 1));
  for (int64_t from = std::numeric_limits<int64_t>::min();;) {
    const std::optional<int64_t> end = WindowEnd(windowEnd.get(), from);
    sqlite3_bind_int64(odd.get(), 1, from);
    sqlite3_bind_int64(odd.get(), 2, end.value_or(std::numeric_limits<int64_t>::max()));
    while (Step(odd.get())) {
      const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(odd.get(), 1));
      const std::optional<DateTime> moment = DateTime::Parse(text);
      if (moment && moment->days != 0 && moment->Text() != text) {
        rewrites.push_back({sqlite3_column_int64(odd.get(), 0), moment->Text()});
      }
    }
    sqlite3_reset(odd.get());
    if (!end || *end == std::numeric_limits<int64_t>::max()) return rewrites;
    from = *end + 1;
  }
}

// One row each: a row whose standard text would repeat a unique key is left.
void WriteDateTexts(sqlite3* database, const DateColumn& date,
                    const std::vector<Rewrite>& rewrites) {
  Statement update = Prepare(
      database, "UPDATE OR IGNORE " + date.table + " SET " + date.column + " = ? WHERE rowid = ?");
  for (const Rewrite& rewrite : rewrites) {
    sqlite3_bind_text(update.get(), 1, rewrite.text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(update.get(), 2, rewrite.rowid);
    Step(update.get());
    sqlite3_reset(update.get());
  }
}

}  // namespace

void NormaliseDateTexts(sqlite3* database, const std::string& path) {
  const std::optional<uint32_t> counter = ChangeCounter(path);
  const auto checked = CheckedFiles().find(path);
  if (counter && checked != CheckedFiles().end() && checked->second == *counter) return;

  bool writing = false;
  try {
    for (const DateColumn& date : DateColumns(database)) {
      if (!MayHoldOddTexts(database, date)) continue;
      const std::vector<Rewrite> rewrites = OddDateTexts(database, date);
      if (rewrites.empty()) continue;
      if (!writing) Exec(database, "BEGIN IMMEDIATE");
      writing = true;
      WriteDateTexts(database, date, rewrites);
    }
    if (writing) Exec(database, "COMMIT");
  } catch (...) {
    if (writing) sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  if (const std::optional<uint32_t> after = ChangeCounter(path)) CheckedFiles()[path] = *after;
}

}  // namespace ferrix
