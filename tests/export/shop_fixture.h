// A small shop for the script-generation tests: data.mdb, config.mdb and
// outgo.mdb (read by the daily summaries) built from the project's schema
// in a temporary program folder, the run context pointed at it, and the wall
// clock fixed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

  static void Exec(const std::string& database, const std::string& sql);
  static void Insert(const std::string& database, const std::string& table, const Row& row);
  // The first column of every result row as text; "NULL" for null.
  static std::vector<std::string> Query(const std::string& database, const std::string& sql);

  void SetClock(int year, int month, int day, int hour, int minute, int second);

  std::string ScriptBytes() const { return ReadFile(script_); }
  bool ScriptExists() const;
  std::string RunLog() const;  // UTF-8
  bool Logged(const std::string& text) const { return RunLog().find(text) != std::string::npos; }
  // The number that follows `before` on every complete script line that
  // begins with lineStart, in script order.
  std::vector<int> ScriptIds(const std::string& lineStart, const std::string& before) const;

  // Compares the whole upload script with tests/data/export/<name>.
  void ExpectGoldenScript(const std::string& name) const;

  TempFolder folder_;
  std::string script_ = folder_ / "20240315_143005.sql";
  LocalTime clock_{2024, 3, 15, 14, 30, 5, 0};
};

}  // namespace ferrix::test
