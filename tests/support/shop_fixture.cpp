#include "support/shop_fixture.h"

#include <filesystem>

#include "log/log.h"
#include "support/golden_file.h"
#include "support/sqlite_file.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

const std::string kSourceDir = FERRIX_SOURCE_DIR;

}  // namespace

ShopTest::ShopTest() {
  SqliteFile(DataDb()).ExecuteAtOnce(ReadFile(kSourceDir + "/schema/data.sql"));
  SqliteFile(ConfigDb()).ExecuteAtOnce(ReadFile(kSourceDir + "/schema/config.sql"));
  SqliteFile(OutgoDb()).ExecuteAtOnce(ReadFile(kSourceDir + "/schema/outgo.sql"));

  run_.ConfigDbPath = ConfigDb();
  run_.DataDbPath = DataDb();
  run_.OutgoDbPath = OutgoDb();
  run_.ScriptPath = folder_ / "20240315_143005.sql";
  run_.LogPath = folder_ / "20240315U.log";
  run_.MarkJournalPath = folder_ / "MarkJournal.dat";
  run_.Group = "G1";
  run_.Sangho = "Kim's \\ 식당";
  run_.Chairman = "김철수";
  run_.QuietMode = true;
  ConfigureDebugLog(folder_.path(), 4);
  // The function reads clock_ on each call, so SetClock takes effect at once; it holds this and
  // must be removed before the object goes.
  SetWallClock([this] { return clock_; });
}

ShopTest::~ShopTest() {
  SetWallClock({});
  ConfigureDebugLog("", 0);
}

void ShopTest::Exec(const std::string& database, const std::string& sql) {
  SqliteFile(database).Execute(sql);
}

void ShopTest::Insert(const std::string& database, const std::string& table, const Row& row) {
  std::string columns;
  std::string values;
  // Literals go in unchanged, so texts must arrive quoted: {"id", "1"}, {"name", "'A'"} gives
  // ("id", "name") VALUES (1, 'A').
  for (const auto& [column, literal] : row) {
    columns += (columns.empty() ? "\"" : ", \"") + column + "\"";
    values += (values.empty() ? "" : ", ") + literal;
  }
  Exec(database, "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
}

std::vector<std::string> ShopTest::Query(const std::string& database, const std::string& sql) {
  return SqliteFile(database).Rows(sql);
}

void ShopTest::LoadFixtureDays() const {
  const std::string rows = kSourceDir + "/tests/data/settlement/";
  SqliteFile(ConfigDb()).ExecuteAtOnce(ReadFile(rows + "config_rows.sql"));
  SqliteFile(DataDb()).ExecuteAtOnce(ReadFile(rows + "data_rows.sql"));
  SqliteFile(OutgoDb()).ExecuteAtOnce(ReadFile(rows + "outgo_rows.sql"));
}

void ShopTest::SetClock(int year, int month, int day, int hour, int minute, int second) {
  clock_ = LocalTime{year, month, day, hour, minute, second, 0};
}

ScriptOutcome ShopTest::MakeScript() {
  SilentMeter meter;
  return MakeScript(meter);
}

ScriptOutcome ShopTest::MakeScript(ProgressMeter& meter) {
  return FX_MakeSQL(
      run_, [this](const std::string& text) { marker_ = text; }, meter);
}

bool ShopTest::ScriptExists() const {
  return std::filesystem::exists(run_.ScriptPath);
}

std::string ShopTest::RunLog() const {
  return FromAnsi(ReadFile(run_.LogPath));
}

std::string ShopTest::DebugLog() const {
  return FromAnsi(ReadFile(DefaultLogPath()));
}

std::vector<int> ShopTest::ScriptIds(const std::string& lineStart,
                                     const std::string& before) const {
  std::vector<int> ids;
  const std::string script = FromAnsi(ScriptBytes());
  for (size_t start = 0, end; (end = script.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = script.substr(start, end - start);
    if (line.starts_with(lineStart)) {
      // With before "VALUES (" the line "INSERT INTO t VALUES (42, 1)" gives 42, as stoi stops at
      // the comma. before must occur on every line that begins with lineStart.
      ids.push_back(std::stoi(line.substr(line.find(before) + before.size())));
    }
  }
  return ids;
}

void ShopTest::ExpectGoldenScript(const std::string& name) const {
  ExpectGolden("export/" + name, ScriptBytes());
}

}  // namespace ferrix::test
