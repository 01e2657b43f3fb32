#include "db/recordset.h"

#include <sqlite3.h>

#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/recordset_base.h"
#include "db/sql_text.h"

namespace ferrix {
namespace {

using namespace engine;

// While a row is read: the connection's value limit holds, so a value longer
// than it is never read into memory but raises kValueTooLong. Writes, which
// rebuild whole rows, stay unlimited.
class LimitedRead {
 public:
  explicit LimitedRead(const SharedHandle& handle)
      : database_(Connected(handle)),
        previous_(handle->valueLimit() < 0
                      ? -1
                      : sqlite3_limit(database_, SQLITE_LIMIT_LENGTH, handle->valueLimit())) {}
  ~LimitedRead() {
    if (previous_ >= 0) sqlite3_limit(database_, SQLITE_LIMIT_LENGTH, previous_);
  }
  LimitedRead(const LimitedRead&) = delete;
  LimitedRead& operator=(const LimitedRead&) = delete;

 private:
  sqlite3* database_;
  int previous_;
};

// The SQLite side of a recordset: its connection.
class OnConnection {
 public:
  explicit OnConnection(SharedHandle handle) : handle_(std::move(handle)) {}

 protected:
  const SharedHandle& handle() const { return handle_; }
  sqlite3* connection() const { return Connected(handle_); }

 private:
  SharedHandle handle_;
};

// Views, joins and aggregates: the rows are read at opening and kept.
class StoredRecordset final : public StoredRows, OnConnection {
 public:
  static std::unique_ptr<Recordset> Open(const SharedHandle& handle, const std::string& sql,
                                         const std::vector<Value>& parameters) {
    Connected(handle);
    const KeptStatement kept = handle->Prepared(sql);
    sqlite3_stmt* statement = kept.statement.get();
    BindAll(statement, parameters);
    std::vector<std::vector<Value>> rows;
    {
      const LimitedRead limited(handle);
      while (Step(statement)) rows.push_back(ReadRow(statement, kept.layout->dates()));
    }
    sqlite3_reset(statement);
    return std::make_unique<StoredRecordset>(handle, kept.layout, std::move(rows));
  }

  StoredRecordset(SharedHandle handle, SharedLayout layout, std::vector<std::vector<Value>> rows)
      : StoredRows(std::move(layout), std::move(rows)), OnConnection(std::move(handle)) {}

 private:
  void CheckConnection() const override { connection(); }
};

// Read as visited: one statement stepped from row to row, so a scan of any
// size holds one row. Only MoveNext moves it.
class ForwardRecordset final : public RecordsetBase, OnConnection {
 public:
  static std::unique_ptr<Recordset> Open(const SharedHandle& handle, const std::string& sql,
                                         const std::vector<Value>& parameters) {
    // Its own statement: the connection's kept ones are reset by their next user.
    Statement statement = Prepare(Connected(handle), sql);
    BindAll(statement.get(), parameters);
    auto rows = std::make_unique<ForwardRecordset>(handle, std::move(statement));
    rows->OnMove();
    return rows;
  }

  ForwardRecordset(SharedHandle handle, Statement statement)
      : RecordsetBase(std::make_shared<const ColumnLayout>(LayoutOf(statement.get())), 0),
        OnConnection(std::move(handle)),
        statement_(std::move(statement)) {}

  int64_t RecordCount() const override {
    CheckOpen();
    return static_cast<int64_t>(visited_);
  }
  void MoveFirst() override { Raise(kNotSupported); }
  void MoveLast() override { Raise(kNotSupported); }
  void Close() override {
    statement_.reset();  // ends the read transaction
    RecordsetBase::Close();
  }

 private:
  void CheckConnection() const override { connection(); }
  size_t Rows() const override { return visited_; }
  const std::vector<Value>& CurrentRow() const override { return row_; }
  void OnMove() override {
    const LimitedRead limited(handle());
    if (!Step(statement_.get())) {
      statement_.reset();
      return;
    }
    ReadRow(statement_.get(), layout().dates(), row_);
    ++visited_;
  }

  Statement statement_;
  std::vector<Value> row_;
  size_t visited_ = 0;
};

// One table: the rowids of the result are kept, each row is read by its
// rowid when visited and written back by it.
class KeysetRecordset final : public RecordsetBase, OnConnection {
 public:
  // Nothing when the query cannot be read by rowid; the caller falls back.
  static std::unique_ptr<Recordset> Open(const SharedHandle& handle, const SingleTableQuery& query,
                                         const std::vector<Value>& parameters) {
    Connected(handle);
    const std::optional<std::string>& table = handle->TableName(query.table);
    if (!table) return nullptr;
    KeptStatement fetch = handle->TryPrepared("SELECT " + query.list + " FROM " + query.tableToken +
                                              " WHERE rowid = ?");
    if (!fetch.statement) return nullptr;
    // The rowids alone: the fields would be read for every row of the result
    // and dropped, a long text among them as a whole. The list stays only
    // for a rest that needs it (an ORDER BY by position).
    const std::string rows = " FROM " + query.tableToken + query.rest;
    SharedStatement keys = handle->TryPrepared("SELECT rowid" + rows).statement;
    if (!keys) keys = handle->TryPrepared("SELECT " + query.list + ", rowid" + rows).statement;
    if (!keys) return nullptr;
    BindAll(keys.get(), parameters);
    const int rowidColumn = sqlite3_column_count(keys.get()) - 1;
    std::vector<int64_t> rowids;
    while (Step(keys.get())) rowids.push_back(sqlite3_column_int64(keys.get(), rowidColumn));
    sqlite3_reset(keys.get());
    return std::make_unique<KeysetRecordset>(handle, *table, std::move(fetch), std::move(rowids));
  }

  KeysetRecordset(SharedHandle handle, const std::string& table, KeptStatement fetch,
                  std::vector<int64_t> rowids)
      : RecordsetBase(fetch.layout, rowids.size()),
        OnConnection(std::move(handle)),
        table_(QuoteName(table)),
        fetch_(std::move(fetch.statement)),
        origins_(BaseColumns(fetch_.get(), table)),
        rowids_(std::move(rowids)) {}

  void Edit() override {
    CheckCurrent();
    edit_.Begin();
  }

  void SetField(std::string_view name, const Value& value) override {
    const size_t column = ColumnIndex(name);
    edit_.Require();
    if (!origins_[column]) Raise(kFieldNotUpdatable);
    edit_.Set(*origins_[column], value);
  }

  void Update() override {
    CheckOpen();
    std::vector<Value> values;
    const std::string assignments =
        edit_.End([](std::string_view name) { return QuoteName(name); }, values);
    if (assignments.empty()) return;
    Statement statement =
        Prepare(connection(), "UPDATE " + table_ + " SET " + assignments + " WHERE rowid = ?");
    BindAll(statement.get(), values);
    WriteCurrentRow(statement.get(), static_cast<int>(values.size()) + 1);
  }

  void Delete() override {
    CheckCurrent();
    edit_.Drop();
    WriteCurrentRow(Prepare(connection(), "DELETE FROM " + table_ + " WHERE rowid = ?").get(), 1);
    CountDeletedRow();
  }

  RowKey Bookmark() const override {
    CheckCurrent();
    const int64_t rowid = rowids_[position()];
    return {"rowid = ?", {Value(rowid)}, "rowid " + std::to_string(rowid)};
  }

  void Close() override {
    fetch_.reset();
    RecordsetBase::Close();
  }

 private:
  // For each field, the table's column it shows, if it shows one.
  static std::vector<std::optional<std::string>> BaseColumns(sqlite3_stmt* statement,
                                                             const std::string& table) {
    std::vector<std::optional<std::string>> columns(sqlite3_column_count(statement));
    for (size_t i = 0; i < columns.size(); ++i) {
      const char* origin = sqlite3_column_origin_name(statement, static_cast<int>(i));
      const char* from = sqlite3_column_table_name(statement, static_cast<int>(i));
      if (origin && from && EqualsNoCase(from, table)) columns[i] = origin;
    }
    return columns;
  }

  void CheckConnection() const override { connection(); }
  size_t Rows() const override { return rowids_.size(); }

  const std::vector<Value>& CurrentRow() const override {
    if (cached_) return row_;
    sqlite3_stmt* statement = fetch_.get();
    sqlite3_bind_int64(statement, 1, rowids_[position()]);
    const LimitedRead limited(handle());
    const bool found = Step(statement);
    if (found) ReadRow(statement, layout().dates(), row_);
    sqlite3_reset(statement);
    if (!found) Raise(kRecordDeleted);
    cached_ = true;
    return row_;
  }

  void OnMove() override {
    cached_ = false;
    edit_.Drop();
  }

  // Runs a statement whose last parameter is the current row's rowid.
  void WriteCurrentRow(sqlite3_stmt* statement, int rowidIndex) {
    sqlite3_bind_int64(statement, rowidIndex, rowids_[position()]);
    Step(statement);
    cached_ = false;
    if (sqlite3_changes(connection()) == 0) Raise(kRecordDeleted);
  }

  std::string table_;
  SharedStatement fetch_;
  std::vector<std::optional<std::string>> origins_;
  std::vector<int64_t> rowids_;
  mutable std::vector<Value> row_;
  mutable bool cached_ = false;
  RowEdit edit_;
};

// The same few texts are opened row after row: each is parsed once.
const std::optional<SingleTableQuery>& SingleTable(const std::string& sql) {
  constexpr size_t kKeptTexts = 256;
  thread_local std::unordered_map<std::string, std::optional<SingleTableQuery>> parsed;
  if (const auto known = parsed.find(sql); known != parsed.end()) return known->second;
  if (parsed.size() >= kKeptTexts) parsed.clear();
  return parsed.emplace(sql, ParseSingleTableQuery(sql)).first->second;
}

}  // namespace

std::unique_ptr<Recordset> OpenSqliteRecordset(const SharedHandle& handle, const std::string& sql,
                                               int type, const std::vector<Value>& parameters) {
  if (type == dbOpenForwardOnly) return ForwardRecordset::Open(handle, sql, parameters);
  if (type == dbOpenSnapshot) return StoredRecordset::Open(handle, sql, parameters);
  if (const auto& query = SingleTable(sql)) {
    if (auto keyset = KeysetRecordset::Open(handle, *query, parameters)) return keyset;
  }
  return StoredRecordset::Open(handle, sql, parameters);
}

}  // namespace ferrix
