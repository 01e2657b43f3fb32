// A small shop for the script-generation and settlement tests: data.mdb,
// config.mdb and outgo.mdb built from the project's schema in a temporary
// program folder, the settings of one script run pointed at them, debug
// reports on and the wall clock fixed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "export/export.h"
#include "export/progress_meter.h"
#include "support/temp_folder.h"
#include "sysutil/clock.h"

namespace ferrix::test {

// Column names and SQL literals of one row, in the order given.
using Row = std::vector<std::pair<std::string, std::string>>;

class ShopTest : public ::testing::Test {
 protected:
  ShopTest();
  ~ShopTest() override;

  std::string DataDb() const { return folder_ / "data.mdb"; }
  std::string ConfigDb() const { return folder_ / "config.mdb"; }
  std::string OutgoDb() const { return folder_ / "outgo.mdb"; }

  static void Exec(const std::string& database, const std::string& sql);
  static void Insert(const std::string& database, const std::string& table, const Row& row);
  // The first column of every result row as text; "NULL" for null.
  static std::vector<std::string> Query(const std::string& database, const std::string& sql);
  // The rows of tests/data/settlement, worked out by hand in fixture_days.txt.
  void LoadFixtureDays() const;

  void SetClock(int year, int month, int day, int hour, int minute, int second);

  // FX_MakeSQL on run_, its generation marker kept in marker_.
  ScriptOutcome MakeScript();
  ScriptOutcome MakeScript(ProgressMeter& meter);

  std::string ScriptBytes() const { return ReadFile(run_.ScriptPath); }
  bool ScriptExists() const;
  // UTF-8 texts of the run log and of the default daily log (error reports).
  std::string RunLog() const;
  std::string DebugLog() const;
  bool Logged(const std::string& text) const { return RunLog().find(text) != std::string::npos; }
  // The number that follows `before` on every complete script line that
  // begins with lineStart, in script order.
  std::vector<int> ScriptIds(const std::string& lineStart, const std::string& before) const;

  // Compares the whole upload script with tests/data/export/<name>.
  void ExpectGoldenScript(const std::string& name) const;

  TempFolder folder_;
  LocalTime clock_{2024, 3, 15, 14, 30, 5, 0};
  ExportSettings run_;
  std::string marker_ = "<missing>";  // the generation marker as last set
};

}  // namespace ferrix::test
