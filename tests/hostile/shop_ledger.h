// Whether a shop lost anything: the rows its exporters send, read from the
// shop databases with their upload marks, against the rows that upload
// scripts carry to the head office.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ferrix::test {

// The rows that a set of upload scripts writes on the server: for each table,
// the key of every inserted row, and the attendance entries removed.
class ScriptRows {
 public:
  // One script as UTF-8 text with CR LF line ends.
  void Add(const std::string& script);

  // The keys of the rows inserted into table: the values of keyColumns
  // joined by "/".
  std::set<std::string> Keys(const std::string& table,
                             const std::vector<std::string>& keyColumns) const;
  bool RemovesEntry(const std::string& entryId) const;
  size_t InsertCount(const std::string& table) const;

 private:
  using Row = std::map<std::string, std::string>;  // column to value, unquoted
  std::multimap<std::string, Row> inserts_;        // by table
  std::set<std::string> removedEntries_;
};

// One source row of the exporters: its key (as ScriptRows::Keys gives it)
// and whether the shop database marks it as uploaded.
struct SourceRow {
  std::string key;
  bool marked = false;
};

// A source of the exporters in a pending run, and the head-office table
// whose inserts carry its rows.
struct Source {
  std::string database;  // file name in the program folder
  std::string rows;      // SELECT key, marked: the rows a pending run exports
  std::string table;
  std::vector<std::string> keyColumns;
};

// Every exported source: sales, their items, card payments, customer sales
// and attendance entries.
const std::vector<Source>& ExportedSources();

// The rows of source in the shop of folder.
std::vector<SourceRow> ReadSource(const std::string& folder, const Source& source);

// The ids of the deleted attendance entries still waiting for their removal.
std::vector<std::string> DeletedEntries(const std::string& folder);

}  // namespace ferrix::test
