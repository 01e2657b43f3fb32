// The SQLite backend: a shop database that is an SQLite file, opened
// directly, with the functions its rewritten Jet texts call.
#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "db/backend.h"
#include "db/date_texts.h"
#include "db/engine.h"
#include "db/recordset.h"
#include "db/sql_text.h"
#include "db/statement.h"
#include "sysutil/file.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

using namespace engine;

// Long enough to wait out a short write of the point-of-sale program.
constexpr int kBusyTimeoutMs = 5000;
// The engine takes no longer value anyway.
constexpr int64_t kLargestValue = std::numeric_limits<int>::max();
constexpr char kInvalidArgument[] = "Invalid procedure call or argument";

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  }
  return false;
}

std::string_view TextArgument(sqlite3_value* value) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return {bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(value))};
}

void ResultText(sqlite3_context* context, std::string_view text) {
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Left(text, n): the first n characters.
void LeftFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) {
    sqlite3_result_null(context);
    return;
  }
  const int64_t count = sqlite3_value_int64(argv[1]);
  if (count < 0) {
    sqlite3_result_error(context, kInvalidArgument, -1);
    return;
  }
  const std::string_view text = TextArgument(argv[0]);
  ResultText(context, text.substr(0, Utf8PrefixLength(text, static_cast<size_t>(count))));
}

// Mid(text, start[, n]): n characters, or the rest, from character start (1 = first).
void MidFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) {
    sqlite3_result_null(context);
    return;
  }
  const int64_t start = sqlite3_value_int64(argv[1]);
  const int64_t count =
      argc == 3 ? sqlite3_value_int64(argv[2]) : std::numeric_limits<int64_t>::max();
  if (start < 1 || count < 0) {
    sqlite3_result_error(context, kInvalidArgument, -1);
    return;
  }
  const std::string_view text = TextArgument(argv[0]);
  const std::string_view rest = text.substr(Utf8PrefixLength(text, static_cast<size_t>(start - 1)));
  ResultText(context, rest.substr(0, Utf8PrefixLength(rest, static_cast<size_t>(count))));
}

// JetConcat(a, b, ...): Jet's a & b & ...; a Null counts as an empty text,
// and only Nulls give Null.
void ConcatFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  std::string text;
  bool allNull = true;
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
    allNull = false;
    text += TextArgument(argv[i]);
  }
  if (allNull) {
    sqlite3_result_null(context);
  } else {
    ResultText(context, text);
  }
}

class SqliteCursor final : public StatementCursor {
 public:
  SqliteCursor(sqlite3* database, const std::string& sql)
      : statement_(engine::Prepare(database, sql)) {}

  void Bind(int index, const Value& value) override {
    engine::Bind(statement_.get(), index, value);
  }
  bool Step() override { return engine::Step(statement_.get()); }
  std::vector<Value> Row() const override {
    return ReadRow(statement_.get(),
                   std::vector<bool>(sqlite3_column_count(statement_.get()), false));
  }
  void Reset() override { sqlite3_reset(statement_.get()); }
  int64_t RowsChanged() const override {
    return sqlite3_changes(sqlite3_db_handle(statement_.get()));
  }

 private:
  Statement statement_;
};

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(sqlite3* handle) : handle_(std::make_shared<Connection>(handle)) {}
  ~SqliteDatabase() override { Close(); }

  void Close() override { handle_->Close(); }
  bool IsOpen() const override { return handle_->database() != nullptr; }
  void BeginTrans() override { Exec(Connected(handle_), "BEGIN IMMEDIATE"); }
  void CommitTrans() override { Exec(Connected(handle_), "COMMIT"); }
  void Rollback() override { Exec(Connected(handle_), "ROLLBACK"); }
  void BeginRead() override { RunKept(*handle_, "BEGIN"); }
  void EndRead() override {
    if (InTransaction()) RunKept(*handle_, "COMMIT");
  }
  bool InTransaction() const override { return !sqlite3_get_autocommit(Connected(handle_)); }
  std::string FileName() const override {
    const char* name = sqlite3_db_filename(Connected(handle_), "main");
    return name ? name : "";
  }
  void SetValueLimit(int64_t bytes) override {
    handle_->SetValueLimit(static_cast<int>(std::clamp<int64_t>(bytes, 0, kLargestValue)));
  }
  std::string Backend() const override { return std::string("SQLite ") + sqlite3_libversion(); }
  std::string QuoteName(std::string_view name) const override { return ferrix::QuoteName(name); }

  std::unique_ptr<Recordset> OpenRecordset(const std::string& source, int type,
                                           const std::vector<Value>& parameters) override {
    Connected(handle_);
    return OpenSqliteRecordset(handle_, EngineSql(source, JetFunctions::kRegistered), type,
                               parameters);
  }
  std::unique_ptr<StatementCursor> Prepare(const std::string& sql) override {
    return std::make_unique<SqliteCursor>(Connected(handle_), sql);
  }
  void TakeSavepoint(const std::string& name) override { Run("SAVEPOINT " + name); }
  void ReleaseSavepoint(const std::string& name) override { Run("RELEASE " + name); }
  void RollBackToSavepoint(const std::string& name) override {
    Run("ROLLBACK TO " + name);
    ReleaseSavepoint(name);
  }

 private:
  void Run(const std::string& sql) {
    Connected(handle_);
    RunKept(*handle_, sql);
  }

  std::shared_ptr<Connection> handle_;
};

void RegisterFunction(sqlite3* database, const char* name, int arguments,
                      void (*function)(sqlite3_context*, int, sqlite3_value**)) {
  if (sqlite3_create_function_v2(database, name, arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 nullptr, function, nullptr, nullptr, nullptr) != SQLITE_OK) {
    RaiseEngine(database);
  }
}

// The engine counts its memory under a process-wide lock at every allocation,
// and nothing here reads the count. It can be turned off only before the
// engine's first use, hence at the start of the process.
[[maybe_unused]] const bool kMemoryUncounted =
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

}  // namespace

std::unique_ptr<Database> OpenSqliteDatabase(const std::string& path, FileAccess access) {
  sqlite3* handle = nullptr;
  // Absolute, so that no path is taken for a "file:" URI. A connection is
  // used by one thread only, so the engine's own locks are left out.
  const int mode = access == FileAccess::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  const int opened =
      sqlite3_open_v2(AbsolutePath(path).c_str(), &handle, mode | SQLITE_OPEN_NOMUTEX, nullptr);
  auto database = std::make_unique<SqliteDatabase>(handle);
  if (opened != SQLITE_OK) RaiseEngine(handle);
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  RegisterFunction(handle, "Left", 2, LeftFunction);
  RegisterFunction(handle, "Mid", 2, MidFunction);
  RegisterFunction(handle, "Mid", 3, MidFunction);
  RegisterFunction(handle, "JetConcat", -1, ConcatFunction);
  // Opening reads nothing; a file that is no database fails here.
  Exec(handle, "SELECT count(*) FROM sqlite_master");
  if (access == FileAccess::kReadWrite) NormaliseDateTexts(handle, path);
  return database;
}

}  // namespace ferrix
