/*
 * Builds a throwaway shop for each test and gives tests the means to fill it and read back what a
 * run wrote. The constructor creates the databases from the schema files, then points the shared
 * run context, the ini accessor and the wall clock at this fixture; the destructor undoes the
 * clock and meter hooks. Database helpers open a fresh connection per call, while script and log
 * helpers reread their files each time.
 */
#include "shop_fixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "export/progress_meter.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

class Connection {
 public:
  explicit Connection(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail();
  }
  ~Connection() { sqlite3_close(db_); }
  sqlite3* get() const { return db_; }
  // The exception copies the message, so the text outlives the handle that unwinding closes.
  [[noreturn]] void Fail() const { throw std::runtime_error(sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_ = nullptr;
};

// Text after the last CRLF is kept even when empty: "a\r\nb\r\n" gives "a", "b" and "", so a
// missing final line break shows up in a comparison.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

ShopTest::ShopTest() {
  const std::string schema = std::string(FERRIX_SOURCE_DIR) + "/schema/";
  Exec(DataDb(), ReadFile(schema + "data.sql"));
  Exec(ConfigDb(), ReadFile(schema + "config.sql"));
  Exec(folder_ / "outgo.mdb", ReadFile(schema + "outgo.sql"));

  RunContext& ctx = Ctx();
  // Starts from defaults so that no setting from an earlier test carries over.
  ctx = RunContext{};
  ctx.ProgramFolder = folder_.path();
  ctx.QuietMode = true;
  ctx.Group = "G1";
  ctx.Sangho = "Kim's \\ 식당";
  ctx.Chairman = "김철수";
  ctx.ConfigIniPath = folder_ / "config.ini";
  ctx.ConfigDbPath = ConfigDb();
  ctx.DataDbPath = DataDb();
  ctx.ScriptPath = script_;
  ctx.LogPath = folder_ / "20240315U.log";
  Ini().SetFile(ctx.ConfigIniPath);
  // The callback reads clock_ at each call, so a later SetClock takes effect at once. It holds
  // this, which is why the destructor has to remove it.
  SetWallClock([this] { return clock_; });
}

ShopTest::~ShopTest() {
  SetWallClock({});
  SetMeter(nullptr);
}

void ShopTest::Exec(const std::string& database, const std::string& sql) {
  Connection db(database);
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) db.Fail();
}

void ShopTest::Insert(const std::string& database, const std::string& table, const Row& row) {
  std::string columns;
  std::string values;
  // Literals go in verbatim, so text must bring its own SQL quotes: {"A", "1"}, {"B", "'x'"}
  // becomes ("A", "B") VALUES (1, 'x').
  for (const auto& [column, literal] : row) {
    columns += (columns.empty() ? "\"" : ", \"") + column + "\"";
    values += (values.empty() ? "" : ", ") + literal;
  }
  Exec(database, "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
}

std::vector<std::string> ShopTest::Query(const std::string& database, const std::string& sql) {
  Connection db(database);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) db.Fail();
  std::vector<std::string> result;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    result.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  // Must come before db goes out of scope, because sqlite3_close refuses to close a connection
  // with an unfinalized statement.
  sqlite3_finalize(statement);
  return result;
}

void ShopTest::SetClock(int year, int month, int day, int hour, int minute, int second) {
  clock_ = LocalTime{year, month, day, hour, minute, second, 0};
}

bool ShopTest::ScriptExists() const {
  return std::filesystem::exists(script_);
}

std::string ShopTest::RunLog() const {
  return FromAnsi(ReadFile(Ctx().LogPath));
}

std::vector<int> ShopTest::ScriptIds(const std::string& lineStart,
                                     const std::string& before) const {
  std::vector<int> ids;
  const std::string script = FromAnsi(ScriptBytes());
  for (size_t start = 0, end; (end = script.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = script.substr(start, end - start);
    if (line.starts_with(lineStart)) {
      // Takes the first occurrence of before in the line; stoi then stops at the first non-digit,
      // so "12, 3" yields 12.
      ids.push_back(std::stoi(line.substr(line.find(before) + before.size())));
    }
  }
  return ids;
}

void ShopTest::ExpectGoldenScript(const std::string& name) const {
  const std::string expected =
      ReadFile(std::string(FERRIX_SOURCE_DIR) + "/tests/data/export/" + name);
  // An empty golden file would match an empty script. The assertion leaves only this function; the
  // calling test carries on.
  ASSERT_FALSE(expected.empty()) << name;
  const std::string actual = ScriptBytes();
  // Line by line first, readable in UTF-8; then every byte.
  EXPECT_EQ(Lines(FromAnsi(actual)), Lines(FromAnsi(expected))) << name;
  // Compared as a bool so that a failure doesn't print the raw ANSI bytes.
  EXPECT_TRUE(actual == expected) << name << ": the bytes differ";
}

}  // namespace ferrix::test
