// The ODBC backend: a shop database reached through a driver, the Access
// driver on a shop PC. Rows have no rowid there: an updatable recordset finds
// its rows again by the table's primary key, or by all of a row's columns in
// a table without one.
#include <algorithm>
#include <clocale>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "db/backend.h"
#include "db/jet_errors.h"
#include "db/odbc/odbc_session.h"
#include "db/recordset_base.h"
#include "db/sql_text.h"
#include "db/statement.h"
#include "sysutil/file.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

using namespace odbc;
using engine::Raise;

// The rows a catalog function gives, as texts, read by column number.
std::vector<std::vector<std::string>> CatalogRows(Session& session,
                                                  SQLRETURN (*call)(SQLHSTMT, std::u16string&),
                                                  std::u16string argument,
                                                  std::vector<SQLUSMALLINT> columns) {
  // The statement handle belongs to this call and is freed on every way out, a raise included, so
  // a catalog listing leaves no cursor open on the connection.
  Handle statement(SQL_HANDLE_STMT, session.connection.get());
  Check(call(statement.get(), argument), statement);
  std::vector<std::vector<std::string>> rows;
  while (true) {
    const SQLRETURN fetched = SQLFetch(statement.get());
    if (fetched == SQL_NO_DATA) break;
    Check(fetched, statement);
    std::vector<std::string> row;
    // Callers list the columns in ascending order ({4, 5}, {6, 9}): SQLGetData need not support
    // going back to an earlier column of the same row.
    for (SQLUSMALLINT column : columns) {
      std::u16string text(512, u'\0');
      SQLLEN indicator = 0;
      Check(SQLGetData(statement.get(), column, SQL_C_WCHAR, text.data(),
                       static_cast<SQLLEN>(text.size() * sizeof(char16_t)), &indicator),
            statement);
      // The indicator counts bytes, the text 16-bit units: "Orders" comes with 12 and is cut to 6.
      // A null has a negative indicator and becomes an empty text. For a value longer than the
      // buffer the indicator can exceed it, so the size is held to 511, the last unit being the
      // terminator.
      text.resize(indicator < 0 ? 0
                                : std::min(text.size() - 1,
                                           static_cast<size_t>(indicator) / sizeof(char16_t)));
      row.push_back(Narrow(text));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// SQLTablesW takes the name as a search pattern, % for any run of characters and _ for any single
// one, so the rows may hold other tables than the one asked for. The type TABLE leaves out views
// and system tables.
SQLRETURN TablesNamed(SQLHSTMT statement, std::u16string& name) {
  std::u16string type = u"TABLE";
  return SQLTablesW(statement, nullptr, 0, nullptr, 0, Chars(name), SQL_NTS, Chars(type), SQL_NTS);
}
// Gives one row for each column of the key; KeyColumns reads its name (4) and its place in the key
// (5).
SQLRETURN PrimaryKeys(SQLHSTMT statement, std::u16string& table) {
  return SQLPrimaryKeysW(statement, nullptr, 0, nullptr, 0, Chars(table), SQL_NTS);
}
// SQL_QUICK spares the driver from computing statistics such as cardinality, which nobody reads
// here; only the index name (6) and the column name (9) are used.
SQLRETURN UniqueIndexes(SQLHSTMT statement, std::u16string& table) {
  return SQLStatisticsW(statement, nullptr, 0, nullptr, 0, Chars(table), SQL_NTS, SQL_INDEX_UNIQUE,
                        SQL_QUICK);
}
// With no column pattern, all columns are listed; result column 4 is the name.
SQLRETURN Columns(SQLHSTMT statement, std::u16string& table) {
  return SQLColumnsW(statement, nullptr, 0, nullptr, 0, Chars(table), SQL_NTS, nullptr, 0);
}

// A table and the columns that find one of its rows.
struct TableKey {
  std::string table;  // as the catalog names it
  std::vector<std::string> columns;
  // KeysetRecordset stores each row's key values in this same order, so names and values are
  // matched by position.
  std::vector<std::string> key;  // the primary key, or all the columns
};

// A catalog call's rows, or none for a driver without the call.
std::vector<std::vector<std::string>> RowsIfAny(Session& session,
                                                SQLRETURN (*call)(SQLHSTMT, std::u16string&),
                                                const std::string& table,
                                                std::vector<SQLUSMALLINT> columns) {
  // A raise counts as no rows, which lets KeyColumns go on to its next source. An empty result
  // therefore means only that this source told nothing, not that the table has no key.
  try {
    return CatalogRows(session, call, Wide(table), std::move(columns));
  } catch (const Error&) {
    return {};
  }
}

// The primary key (SQLPrimaryKeys), or for a driver without that call the
// index Access names PrimaryKey, or else the first unique index; nothing
// when the driver tells neither.
std::vector<std::string> KeyColumns(Session& session, const std::string& table) {
  auto rows = RowsIfAny(session, PrimaryKeys, table, {4, 5});
  // By KEY_SEQ, a small number.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    // The numbers are compared as texts, the shorter one first and then by characters, so "2"
    // sorts before "10".
    return std::make_pair(a[1].size(), a[1]) < std::make_pair(b[1].size(), b[1]);
  });
  std::vector<std::string> key;
  for (const auto& row : rows) key.push_back(row[0]);
  if (!key.empty()) return key;
  std::map<std::string, std::vector<std::string>> indexes;  // by name, columns in order
  std::string chosen;
  for (const auto& row : RowsIfAny(session, UniqueIndexes, table, {6, 9})) {
    if (row[0].empty() || row[1].empty()) continue;  // the table's statistics row
    // The first index stands in until one named PrimaryKey turns up, and later names no longer
    // replace that one: with rows for Code, PrimaryKey and Serial the choice goes from Code to
    // PrimaryKey and stays there.
    if (chosen.empty() || EqualsNoCase(row[0], "PrimaryKey")) chosen = row[0];
    // Columns are collected for every index, since the choice is settled only after the last row.
    indexes[row[0]].push_back(row[1]);
  }
  return chosen.empty() ? key : indexes[chosen];
}

// Looks the table up in the catalog and gathers its columns and key; nothing when the catalog has
// no table of that name.
std::optional<TableKey> FindTable(Session& session, const std::string& name) {
  const auto tables = CatalogRows(session, TablesNamed, Wide(name), {3});
  // The catalog call matched a pattern, so the name is compared again in full: asking for
  // Order_Lines may also list Order2Lines, which must not be taken. Case is ignored, and the
  // catalog's own spelling is used from here on.
  const auto found = std::find_if(tables.begin(), tables.end(),
                                  [&](const auto& row) { return EqualsNoCase(row[0], name); });
  if (found == tables.end()) return std::nullopt;
  TableKey table{(*found)[0], {}, KeyColumns(session, (*found)[0])};
  for (const auto& row : CatalogRows(session, Columns, Wide(table.table), {4})) {
    table.columns.push_back(row[0]);
  }
  // Without a key, a row is found by the values of all its columns together.
  if (table.key.empty()) table.key = table.columns;
  return table;
}

// The condition that finds a row by its key's values, in the engine's
// dialect; the values of its ? are added to parameters.
std::string KeyCondition(const Session& session, const std::vector<std::string>& key,
                         std::span<const Value> values, std::vector<Value>& parameters) {
  return ColumnsEqual(key, session.QuoteName(), values, parameters);
}

// The engine's text of a Jet query: the Access driver reads Jet itself.
std::string EngineText(const Session& session, const std::string& jet) {
  // Only queries written in Jet's dialect pass through here. The UPDATE and DELETE texts that
  // KeysetRecordset builds with QuoteName go to the driver as they are.
  return session.access ? jet : EngineSql(jet, JetFunctions::kBuiltIn);
}

class OdbcCursor final : public StatementCursor {
 public:
  // Preparing at once makes a text the driver rejects at this point fail when the cursor is made,
  // not at its first Step.
  OdbcCursor(SharedSession session, const std::string& sql)
      : session_(std::move(session)), statement_(*session_, sql) {
    statement_.Prepare();
  }

  void Bind(int index, const Value& value) override { statement_.Bind(index, value); }
  bool Step() override {
    // Running waits for the first Step so that Bind can be called before it. After the last row
    // further Steps return false without running the statement again; only Reset allows a new run.
    if (!executed_) {
      statement_.Execute();
      executed_ = true;
    }
    return statement_.Fetch();
  }
  std::vector<Value> Row() const override { return statement_.ReadRow(true); }
  // The bound values stay: the next Step runs with them again unless Bind has replaced some.
  void Reset() override {
    statement_.CloseRows();
    executed_ = false;
  }
  int64_t RowsChanged() const override { return statement_.RowsChanged(); }

 private:
  // Declared before the statement, so it is destroyed after it: the statement's destructor still
  // looks at the session.
  SharedSession session_;
  // Mutable because reading a row asks the driver for its columns, while Row is const.
  mutable Statement statement_;
  bool executed_ = false;
};

// The ODBC side of a recordset: its session.
class OnSession {
 public:
  explicit OnSession(SharedSession session) : session_(std::move(session)) {}

 protected:
  Session& session() const { return *session_; }

 private:
  SharedSession session_;
};

// All rows are read while opening, so no cursor stays open behind the recordset; the session is
// needed afterwards only to tell whether the connection still stands.
class StoredRecordset final : public StoredRows, OnSession {
 public:
  static std::unique_ptr<Recordset> Open(const SharedSession& session, const std::string& sql,
                                         const std::vector<Value>& parameters) {
    const std::shared_ptr<Statement> statement = session->Kept(sql);
    statement->BindAll(parameters);
    statement->Execute();
    std::vector<std::vector<Value>> rows;
    while (statement->Fetch()) rows.push_back(statement->ReadRow());
    // The loop has fetched past the last row, which closes the cursor, so the kept statement is
    // free for the next run of the same text.
    return std::make_unique<StoredRecordset>(session, statement->layout(), std::move(rows));
  }

  StoredRecordset(SharedSession session, SharedLayout layout, std::vector<std::vector<Value>> rows)
      : StoredRows(std::move(layout), std::move(rows)), OnSession(std::move(session)) {}

 private:
  void CheckConnection() const override { session().CheckOpen(); }
};

// Read as visited, MoveNext only.
class ForwardRecordset final : public RecordsetBase, OnSession {
 public:
  static std::unique_ptr<Recordset> Open(const SharedSession& session, const std::string& sql,
                                         const std::vector<Value>& parameters) {
    // A statement of its own, not one from Session::Kept: its rows stay open between moves, and
    // another run of the same kept text would close them halfway.
    auto statement = std::make_unique<Statement>(*session, sql);
    statement->BindAll(parameters);
    statement->Execute();
    auto rows = std::make_unique<ForwardRecordset>(session, std::move(statement));
    // Reads the first row, so the recordset stands on it when the caller gets it, or has no row
    // when the result is empty.
    rows->OnMove();
    return rows;
  }

  // The base classes are initialized before the members, so the layout is taken from the statement
  // before the pointer is moved away. The statement must have been executed by then, as that is
  // when its layout is made.
  ForwardRecordset(SharedSession session, std::unique_ptr<Statement> statement)
      : RecordsetBase(statement->layout(), 0),
        OnSession(std::move(session)),
        statement_(std::move(statement)) {}

  // Counts the rows read so far, not those of the whole result, which is unknown until the end is
  // reached.
  int64_t RecordCount() const override {
    CheckOpen();
    return static_cast<int64_t>(visited_);
  }
  void MoveFirst() override { Raise(engine::kNotSupported); }
  void MoveLast() override { Raise(engine::kNotSupported); }
  void Close() override {
    // Frees the cursor now and not when the recordset is destroyed.
    statement_.reset();
    RecordsetBase::Close();
  }

 private:
  void CheckConnection() const override { session().CheckOpen(); }
  size_t Rows() const override { return visited_; }
  const std::vector<Value>& CurrentRow() const override { return row_; }
  void OnMove() override {
    // At the end the statement is dropped, and a later move finds none and leaves the count alone.
    // The count grows only after a row has been read, so a raise in Fetch or ReadRow does not add
    // a row.
    if (!statement_ || !statement_->Fetch()) {
      statement_.reset();
      return;
    }
    statement_->ReadRow(row_);
    ++visited_;
  }

  std::unique_ptr<Statement> statement_;
  std::vector<Value> row_;
  size_t visited_ = 0;
};

// One table: the keys of the result are kept, each row is read by its key
// when visited and written back by it.
class KeysetRecordset final : public RecordsetBase, OnSession {
 public:
  // Nothing when the query cannot be read by key; the caller falls back.
  static std::unique_ptr<Recordset> Open(const SharedSession& session, TableKey table,
                                         const SingleTableQuery& query,
                                         const std::vector<Value>& parameters) {
    // For a key of Id and Line the list becomes "[Id], [Line]", in Jet's brackets; EngineText
    // translates it with the rest of the query.
    std::string keyList;
    for (const std::string& column : table.key) {
      keyList += (keyList.empty() ? "" : ", ") + ("[" + column + "]");
    }
    std::shared_ptr<Statement> keys;
    try {
      // The query's own list gives way to the key columns, while the text after the table is kept,
      // so its conditions and order decide which keys come and in what sequence. The caller's
      // parameters are used in this run only; later reads go by key.
      keys = session->Kept(
          EngineText(*session, "SELECT " + keyList + " FROM " + query.tableToken + query.rest));
      keys->BindAll(parameters);
      keys->Execute();
    } catch (const Error&) {
      // OpenRecordset then runs the whole query as stored rows, so an error that lies in the query
      // itself still reaches the caller from there.
      return nullptr;
    }
    std::vector<Value> rows;  // the keys one after the other
    std::vector<Value> key;
    while (keys->Fetch()) {
      // Keys are read as stored, because they go back to the engine in conditions: outside Access
      // a date kept as text must be compared as that very text, not as a reformatted one.
      keys->ReadRow(key, true);
      std::move(key.begin(), key.end(), std::back_inserter(rows));
    }
    // The fields' layout, from a run that reads no row.
    const std::string select = "SELECT " + query.list + " FROM " + query.tableToken + " WHERE ";
    const std::shared_ptr<Statement> shape = session->Kept(EngineText(*session, select + "1 = 0"));
    shape->Execute();
    // Ends the empty result so that the kept statement holds no cursor; the layout outlives it.
    shape->CloseRows();
    return std::make_unique<KeysetRecordset>(session, std::move(table), select, shape->layout(),
                                             std::move(rows));
  }

  // The row count is worked out in the base initializer, before the key values and the table are
  // moved into their members.
  KeysetRecordset(SharedSession session, TableKey table, std::string select, SharedLayout layout,
                  std::vector<Value> keys)
      : RecordsetBase(std::move(layout), keys.size() / table.key.size()),
        OnSession(std::move(session)),
        table_(std::move(table)),
        select_(std::move(select)),
        keys_(std::move(keys)) {}

  void Edit() override {
    CheckCurrent();
    edit_.Begin();
  }

  // A field that shows a column of the table under its own name.
  void SetField(std::string_view name, const Value& value) override {
    // The name is first turned into the result's own field name, and a wrong name fails there. A
    // field computed or renamed by the query matches no table column and cannot be written.
    const std::string& field = layout().names()[ColumnIndex(name)];
    edit_.Require();
    const auto base = std::find_if(table_.columns.begin(), table_.columns.end(),
                                   [&](const std::string& c) { return EqualsNoCase(c, field); });
    if (base == table_.columns.end()) Raise(engine::kFieldNotUpdatable);
    edit_.Set(*base, value);
  }

  void Update() override {
    CheckOpen();
    std::vector<Value> values;
    // The values of the SET list are put in first; WriteCurrentRow adds the key's values behind
    // them, the order in which the ? stand in the statement.
    const std::string assignments = edit_.End(session().QuoteName(), values);
    // No assignments means nothing was changed, so no statement is run.
    if (assignments.empty()) return;
    WriteCurrentRow("UPDATE " + session().QuoteName()(table_.table) + " SET " + assignments,
                    std::move(values));
    // A key changed with the row finds it from now on.
    for (size_t k = 0; k < table_.key.size(); ++k) {
      for (const auto& [column, value] : edit_.changes()) {
        // Done only after the write succeeded, since the UPDATE itself had to find the row by its
        // old key. If Id goes from 7 to 9, the condition above still said 7, and the next read
        // asks for 9.
        if (EqualsNoCase(column, table_.key[k])) CurrentKey()[k] = value;
      }
    }
  }

  void Delete() override {
    CheckCurrent();
    // Pending changes are dropped before the row goes.
    edit_.Drop();
    WriteCurrentRow("DELETE FROM " + session().QuoteName()(table_.table), {});
    CountDeletedRow();
  }

  RowKey Bookmark() const override {
    CheckCurrent();
    RowKey key;
    const std::span<const Value> values = CurrentKey();
    key.condition = KeyCondition(session(), table_.key, values, key.values);
    for (size_t k = 0; k < table_.key.size(); ++k) {
      key.name += (k ? ", " : "") + table_.key[k] + " " + values[k].Text();
    }
    return key;
  }

 private:
  void CheckConnection() const override { session().CheckOpen(); }
  size_t Rows() const override { return keys_.size() / table_.key.size(); }
  // A view into the flat list, not a copy: Update writes a changed key through it. With two key
  // columns and keys 1, 1, 1, 2, position 1 covers the third and fourth values. The caller must
  // make sure there is a current row.
  std::span<Value> CurrentKey() const {
    return {keys_.data() + position() * table_.key.size(), table_.key.size()};
  }

  const std::vector<Value>& CurrentRow() const override {
    // Reading several fields of one row costs one query; the row is read again after a move or a
    // write.
    if (cached_) return row_;
    std::vector<Value> parameters;
    const std::string condition = KeyCondition(session(), table_.key, CurrentKey(), parameters);
    const std::shared_ptr<Statement> fetch =
        session().Kept(EngineText(session(), select_ + condition));
    fetch->BindAll(parameters);
    fetch->Execute();
    const bool found = fetch->Fetch();
    if (found) fetch->ReadRow(row_);
    // Closed before the raise below, as the statement is kept and will be used for other rows. The
    // row counts as cached only when it was found, so a failed read is tried again next time.
    fetch->CloseRows();
    if (!found) Raise(engine::kRecordDeleted);
    cached_ = true;
    return row_;
  }

  void OnMove() override {
    cached_ = false;
    edit_.Drop();
  }

  void WriteCurrentRow(const std::string& statement, std::vector<Value> values) {
    // Taken from the key as it was before the change, and its values are appended to those of the
    // SET list.
    const std::string condition = KeyCondition(session(), table_.key, CurrentKey(), values);
    Statement write(session(), statement + " WHERE " + condition);
    write.BindAll(values);
    write.Execute();
    // The engine may have stored something else than was sent, so the next read fetches the row
    // anew.
    cached_ = false;
    // No row matched: it was deleted, or its key was changed elsewhere, since the keys were read.
    if (write.RowsChanged() == 0) Raise(engine::kRecordDeleted);
  }

  TableKey table_;
  std::string select_;               // up to the key's condition
  // Mutable so that the const CurrentKey can hand out a view that Update writes through.
  mutable std::vector<Value> keys_;  // each row's key, one after the other
  mutable std::vector<Value> row_;
  mutable bool cached_ = false;
  RowEdit edit_;
};

// Recordsets and cursors share the session and may outlive this object. Close ends the connection
// for all of them, and their next use raises through CheckOpen.
class OdbcDatabase final : public Database {
 public:
  OdbcDatabase(SharedSession session, std::string path)
      : session_(std::move(session)), path_(std::move(path)) {}
  ~OdbcDatabase() override { Close(); }

  void Close() override { session_->Disconnect(); }
  bool IsOpen() const override { return session_->open; }

  // The first statement after autocommit goes off begins the transaction.
  void BeginTrans() override {
    BeginTransaction();
    // From here on Execute records each write, which RollBackToSavepoint needs. BeginRead leaves
    // the flag off, so nothing is recorded in a read transaction.
    session_->writing = true;
  }
  void CommitTrans() override { session_->EndTransaction(SQL_COMMIT); }
  void Rollback() override { session_->EndTransaction(SQL_ROLLBACK); }
  void BeginRead() override { BeginTransaction(); }
  void EndRead() override {
    // The transaction may have been ended already, and then there is nothing to commit.
    if (session_->inTransaction) CommitTrans();
  }
  bool InTransaction() const override {
    session_->CheckOpen();
    return session_->inTransaction;
  }
  std::string FileName() const override {
    session_->CheckOpen();
    return path_;
  }
  void SetValueLimit(int64_t bytes) override { session_->valueLimit = std::max<int64_t>(bytes, 0); }
  std::string Backend() const override {
    return "ODBC, " + session_->dbms + " through " + session_->driver;
  }
  std::string QuoteName(std::string_view name) const override {
    return session_->QuoteName()(name);
  }

  std::unique_ptr<Recordset> OpenRecordset(const std::string& source, int type,
                                           const std::vector<Value>& parameters) override;
  std::unique_ptr<StatementCursor> Prepare(const std::string& sql) override {
    session_->CheckOpen();
    return std::make_unique<OdbcCursor>(session_, sql);
  }

  // Jet has no savepoints: a rollback to one rolls the transaction back and
  // runs again the writes made before the savepoint was taken. A write that
  // then changes other rows than it did fails the whole transaction.
  void TakeSavepoint(const std::string& name) override {
    session_->CheckOpen();
    // Only the number of writes is noted: after three writes it is 3, and a rollback to this name
    // repeats the first three. Taking the same name again moves the savepoint.
    savepoints_[name] = session_->writes.size();
  }
  void ReleaseSavepoint(const std::string& name) override { savepoints_.erase(name); }
  void RollBackToSavepoint(const std::string& name) override;

 private:
  void BeginTransaction() {
    session_->CheckOpen();
    // Transactions do not nest.
    if (session_->inTransaction) Raise(engine::kNotSupported);
    session_->SetAutocommit(false);
    // Set only once the driver has accepted the change, so a failure leaves the session outside a
    // transaction.
    session_->inTransaction = true;
  }

  const std::optional<TableKey>& Table(const std::string& name) {
    // The catalog is asked once for each name, whatever its case, and a name that was not found is
    // remembered as well.
    if (const auto known = tables_.find(LowerCase(name)); known != tables_.end()) {
      return known->second;
    }
    return tables_.emplace(LowerCase(name), FindTable(*session_, name)).first->second;
  }

  SharedSession session_;
  std::string path_;
  std::map<std::string, size_t> savepoints_;  // the writes made before each
  std::map<std::string, std::optional<TableKey>> tables_;
};

std::unique_ptr<Recordset> OdbcDatabase::OpenRecordset(const std::string& source, int type,
                                                       const std::vector<Value>& parameters) {
  session_->CheckOpen();
  const std::string jet = SourceQuery(source);
  const std::string sql = EngineText(*session_, jet);
  if (type == dbOpenForwardOnly) return ForwardRecordset::Open(session_, sql, parameters);
  if (type == dbOpenSnapshot) return StoredRecordset::Open(session_, sql, parameters);
  // The Jet text is parsed, not the translated one, because KeysetRecordset builds its own queries
  // from the pieces and translates each of them. A query over more than one table, or over a name
  // the catalog does not list as a table, falls through to stored rows.
  if (const auto query = ParseSingleTableQuery(jet)) {
    if (const auto& table = Table(query->table)) {
      if (auto keyset = KeysetRecordset::Open(session_, *table, *query, parameters)) return keyset;
    }
  }
  return StoredRecordset::Open(session_, sql, parameters);
}

void OdbcDatabase::RollBackToSavepoint(const std::string& name) {
  session_->CheckOpen();
  const auto savepoint = savepoints_.find(name);
  if (savepoint == savepoints_.end()) Raise(engine::kNotSupported);
  // Copied, because the session's list is cleared below and filled again while these are repeated.
  std::vector<Write> before(session_->writes.begin(),
                            session_->writes.begin() + static_cast<ptrdiff_t>(savepoint->second));
  savepoints_.erase(savepoint);
  // Autocommit stays off, so the first repeated write begins a new transaction and the caller is
  // still inside one.
  Check(SQLEndTran(SQL_HANDLE_DBC, session_->connection.get(), SQL_ROLLBACK), session_->connection);
  // Each repeated write records itself again in Execute; without clearing, the list would hold
  // them twice and later savepoints would count wrong.
  session_->writes.clear();
  for (const Write& write : before) {
    Statement again(*session_, write.sql);
    again.BindAll(write.values);
    again.Execute();
    // A different count shows that other data was met than the first time, so the state at the
    // savepoint cannot be restored and everything is undone.
    if (again.RowsChanged() != write.changed) {
      Rollback();
      throw Error(kWriteConflict, "rows changed while a savepoint was rolled back: " + write.sql);
    }
  }
}

}  // namespace

std::unique_ptr<Database> OpenOdbcDatabase(const std::string& connection, const std::string& path,
                                           FileAccess access) {
#ifndef _WIN32
  // unixODBC converts the wide texts for a driver without wide calls
  // (SQLite's) by the C library's character type: UTF-8, as SQLite keeps text.
  std::setlocale(LC_CTYPE, "C.UTF-8");
#endif
  auto session = std::make_shared<Session>();
  // The ODBC version must be set on the environment before a connection handle can be allocated
  // from it.
  session->environment = Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  Check(SQLSetEnvAttr(session->environment.get(), SQL_ATTR_ODBC_VERSION,
                      reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_OV_ODBC3)), 0),
        session->environment);
  session->connection = Handle(SQL_HANDLE_DBC, session->environment.get());
  if (access == FileAccess::kReadOnly) {
    SQLSetConnectAttrW(session->connection.get(), SQL_ATTR_ACCESS_MODE,
                       reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_MODE_READ_ONLY)), 0);
  }
  std::u16string text = Wide(connection);
  Check(SQLDriverConnectW(session->connection.get(), nullptr, Chars(text),
                          static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT),
        session->connection);
  // Only now is there something to disconnect. If a later step raises, the session's destructor
  // closes the connection.
  session->open = true;
  session->dbms = InfoText(session->connection, SQL_DBMS_NAME);
  const std::string version = InfoText(session->connection, SQL_DBMS_VER);
  session->driver = InfoText(session->connection, SQL_DRIVER_NAME);
  // Compared before the version is appended below, as the name would no longer be equal
  // afterwards. This flag decides on the SQL dialect and on how dates are bound and read.
  session->access = EqualsNoCase(session->dbms, "ACCESS");
  if (!version.empty()) session->dbms += " " + version;
  const std::string quote = InfoText(session->connection, SQL_IDENTIFIER_QUOTE_CHAR);
  // A single blank is ODBC's way of saying that the driver has no quoted identifiers; the
  // session's default quote is then kept.
  if (!quote.empty() && quote != " ") session->quote = quote;
  auto database = std::make_unique<OdbcDatabase>(session, AbsolutePath(path));
  // Connecting may read nothing, and SQLite's driver opens any file: a file
  // that is no database fails here.
  if (session->dbms.starts_with("SQLite")) {
    // The result is thrown away; reading the schema table makes SQLite look into the file.
    StoredRecordset::Open(session, "SELECT count(*) FROM sqlite_master", {});
  } else {
    CatalogRows(*session, TablesNamed, u"%", {3});
  }
  return database;
}

}  // namespace ferrix
