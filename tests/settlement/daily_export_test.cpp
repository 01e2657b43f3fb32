/*
 * Runs the daily export for chosen periods over the fixture days and checks what it leaves behind.
 * Export sets the period in the shared run context, exports, closes the script and keeps the
 * tally; the tests then read the script file and the run log that this context points to. Because
 * both lie in the test's own folder, a test that exports twice has to clear the log in between.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "export/daily_export.h"
#include "export/progress_meter.h"
#include "export/script_run.h"
#include "support/golden_file.h"
#include "support/shop_fixture.h"

namespace ferrix::test {
namespace {

constexpr char kEndLine[] = "14:30:05 MakeSQL ... (6) DailyDataTB\r\n";

class DailyExport : public ShopTest {
 protected:
  DailyExport() { LoadFixtureDays(); }

  // The daily export alone, in a run of its own; its tally kept in tally_.
  bool Export(const std::string& from, const std::string& to) {
    run_.DateFrom = from;
    run_.DateTo = to;
    SilentMeter meter;
    ScriptRun scriptRun(run_, meter);
    const bool done = MakeSQL_DailyDataTB(run_, scriptRun);
    try {
      // Closed before the tests look at the file. An exception from closing is dropped, so the
      // result returned stays that of the export.
      scriptRun.script.Close();
    } catch (...) {
    }
    // scriptRun ends with this function, so the tally is copied out for the test to read.
    tally_ = scriptRun.tally;
    return done;
  }

  // The whole script, byte for byte, against its CP949 file in tests/data/settlement.
  void ExpectScript(const std::string& golden) const {
    ExpectGolden("settlement/" + golden, ReadFile(run_.ScriptPath));
  }

  RunTally tally_;
};

TEST_F(DailyExport, OneDayIsARemovalAndAnInsert) {
  EXPECT_TRUE(Export("2009-03-14", "2009-03-14"));
  ExpectScript("one_day.sql");
  EXPECT_EQ(RunLog(), kEndLine);
  EXPECT_EQ(tally_.sourceCount, 0);
}

TEST_F(DailyExport, ThreeDaysInDateOrderEachWithItsFigures) {
  EXPECT_TRUE(Export("2009-03-13", "2009-03-15"));
  ExpectScript("three_days.sql");
  EXPECT_EQ(RunLog(), kEndLine);
}

TEST_F(DailyExport, PeriodEndingBeforeItStartsWritesOnlyTheEndLine) {
  // An empty period counts as success, but no script file may appear.
  EXPECT_TRUE(Export("2009-03-15", "2009-03-14"));
  EXPECT_FALSE(std::filesystem::exists(run_.ScriptPath));
  EXPECT_EQ(RunLog(), kEndLine);
}

// Half-computed figures would replace the head office's row with wrong ones.
TEST_F(DailyExport, FailedDayIsLeftOutWithItsLine) {
  // Without outgo.mdb the day's figures cannot be finished; the export skips the day and still
  // returns true.
  std::filesystem::remove(OutgoDb());
  EXPECT_TRUE(Export("2009-03-14", "2009-03-14"));
  EXPECT_FALSE(std::filesystem::exists(run_.ScriptPath));
  EXPECT_EQ(RunLog(), "14:30:05 " + std::string(kSkippedDay) + "2009-03-14\r\n" + kEndLine);
}

// Two mis-keyed bills of 1,100,000,000 do not fit the day's total: the day
// is left out until the bill is corrected, and the next run sends it.
TEST_F(DailyExport, OverflowingDayIsLeftOutAndSentOnceRepaired) {
  // Either bill fits 32 bits alone; their sum of 2,200,000,000 exceeds 2,147,483,647.
  Exec(DataDb(),
       "INSERT INTO Selling (S_ID, rDate, Price_Tot) VALUES "
       "(7, '2009-03-14', 1100000000), (8, '2009-03-14', 1100000000)");
  EXPECT_TRUE(Export("2009-03-14", "2009-03-14"));
  EXPECT_FALSE(std::filesystem::exists(run_.ScriptPath));
  EXPECT_EQ(RunLog(), "14:30:05 " + std::string(kSkippedDay) + "2009-03-14\r\n" + kEndLine);

  Exec(DataDb(), "DELETE FROM Selling WHERE S_ID IN (7, 8)");
  // Removed so that the log compared below holds the second run alone.
  std::filesystem::remove(run_.LogPath);
  EXPECT_TRUE(Export("2009-03-14", "2009-03-14"));
  ExpectScript("one_day.sql");
  EXPECT_EQ(RunLog(), kEndLine);
}

TEST_F(DailyExport, UnreadablePeriodIsReportedWithoutTheEndLine) {
  struct Case {
    const char* from;
    const char* to;
    const char* report;
  };
  // Erl is 1 when the start date fails and 2 when the end date does. The last period spans 32,768
  // days with both ends counted, one more than a 16-bit integer holds.
  for (const Case& c : {Case{"2009-02-30", "2009-03-01", "[Erl:=1, Eno:=13]\r\n   Type mismatch"},
                        Case{"14.03.2009", "2009-03-14", "[Erl:=1, Eno:=13]\r\n   Type mismatch"},
                        Case{"2009-03-14", "", "[Erl:=2, Eno:=13]\r\n   Type mismatch"},
                        Case{"1900-01-01", "1989-09-18", "[Erl:=2, Eno:=6]\r\n   Overflow"}}) {
    std::filesystem::remove(run_.LogPath);
    EXPECT_FALSE(Export(c.from, c.to)) << c.from << " " << c.to;
    EXPECT_EQ(RunLog(),
              std::string("[14:30:05.000] <e>lib_FX_A->MakeSQL_DailyDataTB") + c.report + "\r\n")
        << c.from << " " << c.to;
    EXPECT_FALSE(std::filesystem::exists(run_.ScriptPath));
  }
}

TEST_F(DailyExport, ExampleLineOfADay) {
  run_.Sangho = "Shop";
  run_.Chairman = "Owner";
  const DailyFigures figures{.CashboxOpen = 3, .CashSale = -20, .CashIn = 150};
  // The insert comes without a line end, so one is added to match the file.
  ExpectGolden("settlement/example_line.sql",
               DailyDataInsert(run_, DateTime::FromParts(2009, 3, 14), figures) + "\r\n");
}

}  // namespace
}  // namespace ferrix::test
