#include "db/jet.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_map>

#include "db/date_texts.h"
#include "db/engine.h"
#include "db/recordset.h"
#include "db/sql_text.h"
#include "log/log.h"
#include "sysutil/file.h"
#include "sysutil/path.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

using namespace engine;

// Long enough to wait out a short write of the point-of-sale program.
constexpr int kBusyTimeoutMs = 5000;
// The engine takes no longer value anyway.
constexpr int64_t kLargestValue = std::numeric_limits<int>::max();
constexpr char kInvalidArgument[] = "Invalid procedure call or argument";

// A file as a directory listing shows it: no directories, no hidden files.
bool IsListedFile(const std::string& path) {
  const std::filesystem::path file = PathFromUtf8(path);
  std::error_code error;
  return std::filesystem::is_regular_file(file, error) &&
         !Utf8FromPath(file.filename()).starts_with(".");
}

std::string NumberAndDescription(const std::exception& failure) {
  const auto* error = dynamic_cast<const Error*>(&failure);
  return "(" + std::to_string(error ? error->code() : 0) + ") " + failure.what();
}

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

// The engine's text of a source. The same few sources are opened row after
// row, so each is rewritten once.
const std::string& EngineSql(const std::string& source) {
  constexpr size_t kKeptTexts = 256;
  thread_local std::unordered_map<std::string, std::string> rewritten;
  if (const auto known = rewritten.find(source); known != rewritten.end()) return known->second;
  std::string sql = RewriteJetSql(IsBareName(source) ? "SELECT * FROM " + source : source);
  if (rewritten.size() >= kKeptTexts) rewritten.clear();
  return rewritten.emplace(source, std::move(sql)).first->second;
}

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

enum class Access { kReadWrite, kReadOnly };

std::unique_ptr<Database> Connect(const std::string& path, Access access) {
  sqlite3* handle = nullptr;
  // Absolute, so that no path is taken for a "file:" URI. A connection is
  // used by one thread only, so the engine's own locks are left out.
  const int mode = access == Access::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  const int opened =
      sqlite3_open_v2(AbsolutePath(path).c_str(), &handle, mode | SQLITE_OPEN_NOMUTEX, nullptr);
  auto database = std::make_unique<Database>(handle);
  if (opened != SQLITE_OK) RaiseEngine(handle);
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  RegisterFunction(handle, "Left", 2, LeftFunction);
  RegisterFunction(handle, "Mid", 2, MidFunction);
  RegisterFunction(handle, "Mid", 3, MidFunction);
  RegisterFunction(handle, "JetConcat", -1, ConcatFunction);
  // Opening reads nothing; a file that is no database fails here.
  Exec(handle, "SELECT count(*) FROM sqlite_master");
  if (access == Access::kReadWrite) NormaliseDateTexts(handle, path);
  return database;
}

// A shop database that is there but cannot be opened (damaged, locked by
// another writer, not a database at all) leaves the run without its rows: the
// shop's staff must see why in every run, not only in a debug run's daily log.
void ReportEngineFailure(const std::string& line, const std::string& runLogPath) {
  MsgDebug(line);
  if (!runLogPath.empty()) MsgFileMS(line, runLogPath);
}

}  // namespace

Database::Database(sqlite3* handle) : handle_(std::make_shared<Connection>(handle)) {}

Database::~Database() {
  Close();
}

void Database::Close() {
  handle_->Close();
}

sqlite3* Database::handle() const {
  return handle_->database();
}

void Database::BeginTrans() {
  Exec(Connected(handle_), "BEGIN IMMEDIATE");
}
void Database::CommitTrans() {
  Exec(Connected(handle_), "COMMIT");
}
void Database::Rollback() {
  Exec(Connected(handle_), "ROLLBACK");
}

void Database::BeginRead() {
  RunKept(*handle_, "BEGIN");
}
void Database::EndRead() {
  if (InTransaction()) RunKept(*handle_, "COMMIT");
}

bool Database::InTransaction() const {
  return !sqlite3_get_autocommit(Connected(handle_));
}

std::string Database::FileName() const {
  const char* name = sqlite3_db_filename(Connected(handle_), "main");
  return name ? name : "";
}

void Database::SetValueLimit(int64_t bytes) {
  handle_->SetValueLimit(static_cast<int>(std::clamp<int64_t>(bytes, 0, kLargestValue)));
}

bool JetOpenDB(std::unique_ptr<Database>& database, const std::string& path,
               const std::string& runLogPath) {
  if (!IsListedFile(path)) {
    MsgDebug("E))JetOpenDB[0/]" + path + " 파일을 열 수 없어 Open Function 종료......");
    return false;
  }
  try {
    database = Connect(path, Access::kReadWrite);
    return true;
  } catch (const std::exception& failure) {
    ReportEngineFailure("E)JetOpenDB[0]" + path + ": " + NumberAndDescription(failure), runLogPath);
    return false;
  }
}

bool JetOpenDBReadOnly(std::unique_ptr<Database>& database, const std::string& path,
                       std::string& failure) {
  if (!IsListedFile(path)) {
    failure = "no such file";
    return false;
  }
  try {
    database = Connect(path, Access::kReadOnly);
    return true;
  } catch (const std::exception& e) {
    failure = NumberAndDescription(e);
    return false;
  }
}

bool JetOpenRST(Database* database, std::unique_ptr<Recordset>& recordset,
                const std::string& source, int type, const std::vector<Value>& parameters) {
  try {
    recordset = JetOpenRSTOrRaise(database, source, type, parameters);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A bare table name opens the whole table; dbOpenTable reads it as a dynaset.
std::unique_ptr<Recordset> JetOpenRSTOrRaise(Database* database, const std::string& source,
                                             int type, const std::vector<Value>& parameters) {
  try {
    if (!database) Raise(kObjectNotSet);
    return OpenRecordset(database->shared_handle(), EngineSql(source), type, parameters);
  } catch (const std::exception& failure) {
    MsgDebug("E)JetOpenRST[0]" + source + ": " + NumberAndDescription(failure));
    throw;
  }
}

}  // namespace ferrix
