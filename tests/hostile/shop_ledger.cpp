/*
 * Turns upload scripts back into rows and reads the matching rows with their marks from the shop's
 * SQLite files, so that a test can compare both sides by key. Add takes one script at a time and
 * collects its inserts and removals; Keys, RemovesEntry and InsertCount then answer from that
 * collection. ExportedSources ties each SELECT to a table and its key columns, ReadSource runs the
 * SELECT, and the keys of both sides have the same form. A script line that cannot be parsed is
 * passed over, so its row shows up as missing.
 */
#include "shop_ledger.h"

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "support/sqlite_file.h"

namespace ferrix::test {
namespace {

const std::string_view kInsert = "Insert Into ";
// The two blanks before the equals sign are part of the match. The id has to follow the sign
// directly, since Add ends it at the next blank.
const std::string_view kEntryRemoval = "Delete From EmployeeItemTB WHERE EI_ID  =";

std::string_view Trimmed(std::string_view text) {
  // The cast is needed because isspace is undefined for negative values, which the bytes of Hangul
  // give where char is signed.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// The comma-separated names between the parentheses that start at open.
std::vector<std::string> Columns(std::string_view line, size_t open, size_t close) {
  std::vector<std::string> columns;
  std::string_view list = line.substr(open + 1, close - open - 1);
  for (size_t comma; (comma = list.find(',')) != std::string_view::npos;) {
    columns.emplace_back(Trimmed(list.substr(0, comma)));
    list.remove_prefix(comma + 1);
  }
  // The last name has no comma after it, so the loop leaves it over.
  columns.emplace_back(Trimmed(list));
  return columns;
}

// The values of "(v1, 'v2', ...)" from position at: texts between apostrophes
// with backslash escapes (SqlStr), numbers bare. Nullopt when malformed.
std::optional<std::vector<std::string>> Values(std::string_view line, size_t at) {
  // For example "1, 'a\'b')" gives the two values 1 and a'b.
  std::vector<std::string> values;
  while (true) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::string value;
    if (at < line.size() && line[at] == '\'') {
      for (++at; at < line.size() && line[at] != '\''; ++at) {
        // The character after a backslash is taken as it stands, so an escaped apostrophe does not
        // end the text. A backslash at the end of the line moves at past it, hence the next check.
        if (line[at] == '\\') ++at;
        if (at < line.size()) value += line[at];
      }
      // Steps over the closing apostrophe; if the line ended before one, the list is malformed.
      if (at++ >= line.size()) return std::nullopt;
    } else {
      const size_t end = line.find_first_of(",)", at);
      if (end == std::string_view::npos) return std::nullopt;
      value = Trimmed(line.substr(at, end - at));
      at = end;
    }
    values.push_back(value);
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) return std::nullopt;
    if (line[at++] == ')') return values;
  }
}

// A null mark counts as 0, not uploaded. The comparison gives 0 or 1, which ReadSource looks for
// in the last column.
const char kMarked[] = "ifnull(c_upload, 0) <> 0";

}  // namespace

void ScriptRows::Add(const std::string& script) {
  // Adding 2 skips the CR LF. A last line without one ends at the script's size, and the step
  // beyond it stops the loop.
  for (size_t start = 0, end; start < script.size(); start = end + 2) {
    end = script.find("\r\n", start);
    if (end == std::string::npos) end = script.size();
    const std::string_view line = std::string_view(script).substr(start, end - start);
    if (line.starts_with(kEntryRemoval)) {
      const std::string_view rest = line.substr(kEntryRemoval.size());
      removedEntries_.emplace(rest.substr(0, rest.find(' ')));
      continue;
    }
    if (!line.starts_with(kInsert)) continue;
    const size_t open = line.find('(');
    const size_t close = line.find(')', open);
    // A search that starts at npos finds nothing, so a missing parenthesis in either earlier
    // search also ends up here as npos and one check covers all three.
    const size_t valuesOpen = line.find('(', close);
    if (valuesOpen == std::string_view::npos) continue;
    const std::vector<std::string> columns = Columns(line, open, close);
    const auto values = Values(line, valuesOpen + 1);
    if (!values || values->size() != columns.size()) continue;
    Row row;
    for (size_t i = 0; i < columns.size(); ++i) row[columns[i]] = (*values)[i];
    // Repeated inserts of a row are kept: InsertCount counts each, while Keys merges them.
    inserts_.emplace(Trimmed(line.substr(kInsert.size(), open - kInsert.size())), row);
  }
}

// With the columns CI_S_ID 12 and CI_NO 3 the key is "12/3", the form that the card SELECT in
// ExportedSources builds. A column the insert lacks shows as "?".
std::set<std::string> ScriptRows::Keys(const std::string& table,
                                       const std::vector<std::string>& keyColumns) const {
  std::set<std::string> keys;
  const auto [first, last] = inserts_.equal_range(table);
  for (auto insert = first; insert != last; ++insert) {
    std::string key;
    for (const std::string& column : keyColumns) {
      const auto value = insert->second.find(column);
      key += (key.empty() ? "" : "/") + (value == insert->second.end() ? "?" : value->second);
    }
    keys.insert(key);
  }
  return keys;
}

bool ScriptRows::RemovesEntry(const std::string& entryId) const {
  return removedEntries_.contains(entryId);
}

size_t ScriptRows::InsertCount(const std::string& table) const {
  return inserts_.count(table);
}

const std::vector<Source>& ExportedSources() {
  // Selling_Item rows take their mark from the sale they belong to, through the join.
  static const std::vector<Source> sources{
      {"data.mdb",
       std::string("SELECT S_ID, ") + kMarked + " FROM Selling",
       "SellingTB",
       {"SL_ID"}},
      {"data.mdb",
       "SELECT SI_ID, ifnull(Selling.c_upload, 0) <> 0 FROM Selling_Item "
       "JOIN Selling ON Selling.S_ID = Selling_Item.S_ID",
       "Selling_ItemTB",
       {"SLI_ID"}},
      {"config.mdb",
       std::string("SELECT s_id || '/' || \"no\", ") + kMarked +
           " FROM Credit2 WHERE price_total > 0",
       "CardItemTB",
       {"CI_S_ID", "CI_NO"}},
      {"config.mdb",
       std::string("SELECT ss_id, ") + kMarked + " FROM customer_selling_sum",
       "CustomerSellingTB",
       {"CS_SS_ID"}},
      {"data.mdb",
       std::string("SELECT ei_id, ") + kMarked +
           " FROM Employee_Item WHERE ifnull(is_serving, 0) = 0 AND e_id > 0",
       "EmployeeItemTB",
       {"EI_ID"}},
  };
  return sources;
}

std::vector<SourceRow> ReadSource(const std::string& folder, const Source& source) {
  std::vector<SourceRow> rows;
  for (const std::string& row : SqliteFile(folder + "/" + source.database).Rows(source.rows)) {
    // The mark is the last column, so the last tab divides the row: "12", tab, "1" is key 12,
    // marked.
    const size_t tab = row.rfind('\t');
    const std::string key = row.substr(0, tab);
    // A key that reads NULL becomes empty, as an empty quoted value in a script does.
    rows.push_back({key == "NULL" ? "" : key, row.substr(tab + 1) != "0"});
  }
  return rows;
}

std::vector<std::string> DeletedEntries(const std::string& folder) {
  return SqliteFile(folder + "/data.mdb").Rows("SELECT EI_ID FROM employee_item_deleted");
}

}  // namespace ferrix::test
