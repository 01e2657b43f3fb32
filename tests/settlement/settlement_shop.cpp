/*
 * Gives each test its own shop: three SQLite databases created from the schema scripts, a settings
 * file and a wall clock that stands still. The constructor resets the shared run context and
 * points it at these files. Tests then add rows through Exec and read the two logs back, decoded
 * from the ANSI code page, through DebugLog and RunLog.
 */
#include "settlement_shop.h"

#include <sqlite3.h>

#include <stdexcept>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "log/log.h"
#include "sysutil/clock.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

const std::string kSourceDir = FERRIX_SOURCE_DIR;

}  // namespace

SettlementShop::SettlementShop() {
  Exec(ConfigDb(), ReadFile(kSourceDir + "/schema/config.sql"));
  Exec(DataDb(), ReadFile(kSourceDir + "/schema/data.sql"));
  Exec(OutgoDb(), ReadFile(kSourceDir + "/schema/outgo.sql"));

  RunContext& ctx = Ctx();
  ctx = RunContext{};
  ctx.ProgramFolder = folder_.path();
  ctx.DebugLevel = 4;
  ctx.QuietMode = true;
  ctx.Group = "G1";
  // Apostrophe, backslash and Korean letters put the quoting and the encoding of the script to the
  // test.
  ctx.Sangho = "Kim's \\ 식당";
  ctx.Chairman = "김철수";
  ctx.ConfigIniPath = folder_ / "config.ini";
  ctx.ConfigDbPath = ConfigDb();
  ctx.DataDbPath = DataDb();
  ctx.ScriptPath = folder_ / "20240315_143005.sql";
  ctx.LogPath = folder_ / "20240315U.log";
  Ini().SetFile(ctx.ConfigIniPath);
  // Writes to the ConfigIniPath of the context, so that has to be set by now.
  SetApplyDCinRO("False");
  SetWallClock([] { return LocalTime{2024, 3, 15, 14, 30, 5, 0}; });
}

SettlementShop::~SettlementShop() {
  SetWallClock({});
}

// One transaction: a file sync per statement would slow every test down.
void SettlementShop::Exec(const std::string& database, const std::string& sql) {
  sqlite3* db = nullptr;
  const bool done = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, ("BEGIN;" + sql + ";COMMIT;").c_str(), nullptr, nullptr,
                                 nullptr) == SQLITE_OK;
  // The message belongs to the connection, so it is copied before the close. sqlite3_open can hand
  // out a connection even when it fails, so both steps run either way.
  const std::string message = sqlite3_errmsg(db);
  sqlite3_close(db);
  if (!done) throw std::runtime_error(database + ": " + message);
}

void SettlementShop::LoadFixtureDays() const {
  const std::string rows = kSourceDir + "/tests/data/settlement/";
  Exec(ConfigDb(), ReadFile(rows + "config_rows.sql"));
  Exec(DataDb(), ReadFile(rows + "data_rows.sql"));
  Exec(OutgoDb(), ReadFile(rows + "outgo_rows.sql"));
}

void SettlementShop::SetApplyDCinRO(const std::string& text) const {
  WriteFile(Ctx().ConfigIniPath, ToAnsi("[NewType]\r\nApplyDCinRO=" + text + "\r\n"));
}

std::string SettlementShop::DebugLog() const {
  return FromAnsi(ReadFile(DefaultLogPath()));
}

std::string SettlementShop::RunLog() const {
  return FromAnsi(ReadFile(Ctx().LogPath));
}

}  // namespace ferrix::test
