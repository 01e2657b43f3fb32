// Old logs go at the start of a run: the real ferrix in a program folder
// holding logs of many dates and other files that only look like logs.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/log_retention.h"
#include "app/run_cycle.h"
#include "cycle_helpers.h"
#include "support/program_folder.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;
using ::testing::StartsWith;

// The local date `days` ago in a strftime format.
std::string DaysAgo(int days, const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_mday -= days;
  local.tm_hour = 12;  // no change of summer time moves noon to another day
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// The three logs of the day `days` ago.
std::vector<std::string> LogsOf(int days) {
  return {DaysAgo(days, "%Y%m%dU.log"), DaysAgo(days, "%Y%m%dINet.log"),
          DaysAgo(days, "%y%m%d.log")};
}

struct RetentionCase {
  const char* name;
  const char* setting;  // the config.ini line, or ""
  int keptDaysAgo;      // the oldest logs that stay
  int deletedDaysAgo;   // logs that go; 0 when none does
  const char* line;     // how the run log's line starts, or "" for no line
};

void PrintTo(const RetentionCase& c, std::ostream* out) {
  *out << c.name;
}

class LogRetention : public testing::TestWithParam<RetentionCase> {
 protected:
  LogRetention() {
    EXPECT_TRUE(MakeShop(folder_.path(), "--empty"));
    fs::create_symlink(FindProgram("gzip"), folder_ / "gzip.exe");
  }
  // The texts of today's run log, stamps and all.
  std::string TodaysRunLog() const {
    return FromAnsi(ReadFile(folder_ / DaysAgo(0, "%Y%m%dU.log")));
  }

  ProgramFolder folder_;
};

// The files that only look like logs: no date, a date that does not exist, a
// name of another shape.
const std::vector<std::string> kNotLogs = {"notes.log", "20230230U.log", "2023010U.log",
                                           "20230101U.log.bak", "20230101X.log"};

TEST_P(LogRetention, LogsOlderThanLogKeepDaysGoWithALine) {
  const RetentionCase& c = GetParam();
  if (*c.setting) {
    const std::string config = FromAnsi(ReadFile(folder_ / "config.ini"));
    WriteFile(folder_ / "config.ini", ToAnsi(config + "\r\n[Log]\r\n" + c.setting + "\r\n"));
  }
  std::vector<std::string> old = LogsOf(c.keptDaysAgo);
  if (c.deletedDaysAgo > 0) {
    for (const std::string& name : LogsOf(c.deletedDaysAgo)) old.push_back(name);
  }
  for (const std::string& name : old) WriteFile(folder_ / name, "old\r\n");
  for (const std::string& name : kNotLogs) WriteFile(folder_ / name, "not a log\r\n");

  const RunResult run = folder_.Run(folder_.Ferrix(), {});

  EXPECT_EQ(run.status, kExitDone) << run.err;
  const std::vector<std::string> names = folder_.FileNames();
  for (const std::string& name : LogsOf(c.keptDaysAgo)) EXPECT_THAT(names, Contains(name));
  for (const std::string& name : kNotLogs) EXPECT_THAT(names, Contains(name));
  if (c.deletedDaysAgo > 0) {
    for (const std::string& name : LogsOf(c.deletedDaysAgo))
      EXPECT_THAT(names, Not(Contains(name)));
  }
  const std::string log = TodaysRunLog();
  if (*c.line) {
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
  } else {
    EXPECT_EQ(log.find("OLD LOGS"), std::string::npos) << log;
  }
}

const std::string kDefaultLine = "Ferrix.exe ... OLD LOGS deleted 3, dated before " +
                                 DaysAgo(90, "%Y-%m-%d") + " (LogKeepDays 90)";
const std::string kOneDayLine = "Ferrix.exe ... OLD LOGS deleted 3, dated before " +
                                DaysAgo(1, "%Y-%m-%d") + " (LogKeepDays 1)";

INSTANTIATE_TEST_SUITE_P(
    Cycle, LogRetention,
    testing::Values(RetentionCase{"Default", "", 90, 91, kDefaultLine.c_str()},
                    RetentionCase{"OneDay", "LogKeepDays=1", 1, 2, kOneDayLine.c_str()},
                    RetentionCase{"ZeroKeepsAll", "LogKeepDays=0", 4000, 0, ""},
                    RetentionCase{"NoNumberKeepsAll", "LogKeepDays=90일", 4000, 0,
                                  "Ferrix.exe ... OLD LOGS kept: LogKeepDays 90일 is no number of "
                                  "days"},
                    RetentionCase{"NothingOldNoLine", "", 90, 0, ""}),
    [](const testing::TestParamInfo<RetentionCase>& info) { return info.param.name; });

TEST(LogFileDateTest, OnlyTheThreeDatedNamesCarryADate) {
  EXPECT_EQ(LogFileDate("20240105U.log"), DateTime::FromParts(2024, 1, 5));
  EXPECT_EQ(LogFileDate("20240105INet.log"), DateTime::FromParts(2024, 1, 5));
  EXPECT_EQ(LogFileDate("240105.log"), DateTime::FromParts(2024, 1, 5));
  for (const std::string& name : kNotLogs) EXPECT_EQ(LogFileDate(name), std::nullopt) << name;
}

}  // namespace
}  // namespace ferrix::test
