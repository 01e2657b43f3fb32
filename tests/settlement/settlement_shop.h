// A shop folder for the settlement tests: data.mdb, config.mdb and outgo.mdb
// built from the project's schema, config.ini, the run context pointed at
// them, debug reports on and the wall clock fixed.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace ferrix::test {

class SettlementShop : public ::testing::Test {
 protected:
  SettlementShop();
  ~SettlementShop() override;

  std::string ConfigDb() const { return folder_ / "config.mdb"; }
  std::string DataDb() const { return folder_ / "data.mdb"; }
  std::string OutgoDb() const { return folder_ / "outgo.mdb"; }

  static void Exec(const std::string& database, const std::string& sql);
  // The rows of tests/data/settlement, worked out by hand in fixture_days.txt.
  void LoadFixtureDays() const;
  void SetApplyDCinRO(const std::string& text) const;

  // UTF-8 texts of the default daily log (error reports) and of the run log.
  std::string DebugLog() const;
  std::string RunLog() const;

  TempFolder folder_;
};

}  // namespace ferrix::test
