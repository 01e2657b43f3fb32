// "ferrix --status" of the real ferrix: the last runs from the run logs, what
// waits in the work folder, a mark journal left behind, in the terminal's
// encoding; it changes nothing, also while a run holds the lock.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/run_cycle.h"
#include "cycle_helpers.h"
#include "log/log.h"
#include "support/program_folder.h"
#include "sysutil/process.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The rule that stands above a run's START line in the sample log. The refused and the unstarted
// runs there have none, so the report cannot rely on it to find every run.
const std::string kDashes(80, '-');
// The counts of a run that found nothing to send. They serve for the handwritten log and for the
// real run alike, because the fixture's shop is made empty.
const char kNoRows[] =
    "rows SellingTB 0, Selling_ItemTB 0, CardItemTB 0, CustomerSellingTB 0, EmployeeItemTB 0, "
    "DailyDataTB 0";
// Placed between the START and the SUMMARY of the 09:30:00 run, as a second process would write
// it. The report must list it as a run of its own and still give the surrounding run its exit 0.
const std::string kRefused =
    "EXIT (App.PrevInstance) another run holds the lock: process 7, started 2024-01-05 09:25:00";

// Has no START line before it in the sample, so this single line must be enough for the report to
// list a run with exit 1.
const char kNotStarted[] = "EXIT (not started) config.ini is missing: /shop/config.ini";

// A day of runs: one that sent a file while a second start was refused, one
// whose period argument was no pair of dates, and one without its settings.
const std::string kOldRunLog = "09:30:00 " + kDashes +
                               "\r\n"
                               "09:30:00 Ferrix.exe ... START (Periodic task)\r\n"
                               "09:30:01 Ferrix.exe ... " +
                               kRefused +
                               "\r\n"
                               "[09:30:04.120] UploadFileINet - Success & Kill x\r\n"
                               "09:30:05 Ferrix.exe ... SUMMARY " +
                               kNoRows +
                               " | sent 1 | waiting 0\r\n"
                               "09:30:05 Ferrix.exe ... UPLOAD DONE !!!!!!!!!!\r\n"
                               "09:30:05 Ferrix.exe ... EXIT 0\r\n"
                               "09:35:00 " +
                               kDashes +
                               "\r\n"
                               "09:35:00 Ferrix.exe ... START (X2024013220240131)\r\n"
                               "09:35:00 Ferrix.exe ... 기간 인수 오류 (X2024013220240131)\r\n"
                               "09:40:00 Ferrix.exe ... " +
                               kNotStarted + "\r\n";

// Gives each test a program folder with an empty shop and a real gzip under the name gzip.exe. The
// locale is UTF-8 from the start, so that Hangul in the report can be compared as it stands.
class StatusReport : public testing::Test {
 protected:
  StatusReport() {
    EXPECT_TRUE(MakeShop(folder_.path(), "--empty --trade-name 가게"));
    fs::create_symlink(FindProgram("gzip"), folder_ / "gzip.exe");
    SetLocale("C.UTF-8");
  }
  // The variable belongs to the whole test process, so it would otherwise reach the tests that
  // follow.
  ~StatusReport() override { unsetenv("LC_ALL"); }

  // LC_ALL outranks LANG and the other LC_ variables, so the outcome does not depend on the
  // machine's own settings.
  static void SetLocale(const char* locale) { setenv("LC_ALL", locale, 1); }

  // Runs "ferrix --status" and checks that it changed nothing.
  RunResult Status() const {
    // Two pictures of the folder are compared, so nothing else may write there in the meantime. In
    // the lock test this holds because the other run is stuck in its compressor.
    const auto before = Snapshot(folder_.path());
    const RunResult run = folder_.Run(folder_.Ferrix(), {"--status"});
    EXPECT_EQ(Snapshot(folder_.path()), before);
    EXPECT_EQ(run.err, "");
    return run;
  }
  // Only builds the path; a test has to create AutoLoadData before it writes there.
  std::string Work(const std::string& name) const { return folder_ / ("AutoLoadData/" + name); }

  ProgramFolder folder_;
};

TEST_F(StatusReport, LastRunsOfEveryRunLogAndNothingWaiting) {
  const std::string config = FromAnsi(ReadFile(folder_ / "config.ini"));
  // The log dated 2024 has to outlast the real run below, since the report is expected to list it.
  // The leading line break keeps the new section off the last line of the settings.
  WriteFile(folder_ / "config.ini", ToAnsi(config + "\r\n[Log]\r\nLogKeepDays=0\r\n"));
  WriteFile(folder_ / "20240105U.log", ToAnsi(kOldRunLog));
  const RunResult run = folder_.Run(folder_.Ferrix(), {});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  const std::vector<std::string> log = Lines(FromAnsi(ReadFile(folder_.RunLogPath())));
  std::string today;
  // The day is taken from the name of the log the run wrote, not from the clock, so a run close to
  // midnight is still looked up under its own date.
  for (const std::string& name : folder_.FileNames()) {
    if (name.ends_with("U.log") && name != "20240105U.log") today = name.substr(0, 8);
  }
  ASSERT_EQ(today.size(), 8u);
  // The first eight characters of the log's first line are its time, such as "09:30:00". The
  // report must show this as the start of the run.
  const std::string started =
      Lines(FromAnsi(ReadFile(folder_ / (today + "U.log")))).at(0).substr(0, 8);
  const std::string day = today.substr(0, 4) + "-" + today.substr(4, 2) + "-" + today.substr(6, 2);

  const RunResult status = Status();

  EXPECT_EQ(status.status, 0);
  // The runs come in order of their start. The newest stamp is the real run's start with the
  // separators taken out: 20240105 and 09:30:05 would give 20240105_093005.
  EXPECT_THAT(Lines(status.out),
              ElementsAreArray(std::vector<std::string>{
                  "Last runs, the newest last:",
                  "  2024-01-05 09:30:00  exit 0 (done)",
                  std::string("      ") + kNoRows + " | sent 1 | waiting 0",
                  "  2024-01-05 09:30:01  exit 5 (another run held the lock)",
                  "      " + kRefused,
                  "  2024-01-05 09:35:00  no exit line: ended before its cycle, or cut short",
                  "      last line: Ferrix.exe ... 기간 인수 오류 (X2024013220240131)",
                  "  2024-01-05 09:40:00  exit 1 (not started)",
                  std::string("      ") + kNotStarted,
                  "  " + day + " " + started + "  exit 0 (done)",
                  std::string("      ") + kNoRows + " | sent 0 | waiting 0",
                  "Files waiting: none",
                  "Mark journal: none",
                  "Newest stamp made: " + today + "_" + started.substr(0, 2) +
                      started.substr(3, 2) + started.substr(6, 2),
              }));

  // A terminal whose character set has no Hangul gets a "?" for each character.
  SetLocale("C");
  EXPECT_THAT(Status().out,
              HasSubstr("      last line: Ferrix.exe ... ?? ?? ?? (X2024013220240131)\n"));
}

TEST_F(StatusReport, WaitingFilesAndAJournalLeftBehind) {
  fs::create_directory(folder_ / "AutoLoadData");
  WriteFile(Work("20240106_100000_가게.txt"), std::string(50, 'x'));
  // Written second but stamped earlier, so the oldest file must be found by the stamp in its name.
  // Together the two waiting files have 50 + 100 = 150 bytes.
  WriteFile(Work("20240105_093000_가게.txt.gz"), std::string(100, 'x'));
  // This file and the damaged one bear older stamps than the two that wait. If either were
  // counted, the count, the bytes and the oldest stamp in the report would all change.
  WriteFile(Work(".20240101_000000_held.txt.gz"), "held back by the operator");
  WriteFile(Work("20231231_000000_가게.txt.gz.damaged"), "set aside");
  WriteFile(folder_ / "MarkJournal.dat", std::string(12, 'j'));

  const RunResult status = Status();

  // The status is 2 here and in the lock test, where files wait, and 0 in the first test, where
  // nothing does.
  EXPECT_EQ(status.status, 2);
  const std::vector<std::string> lines = Lines(status.out);
  ASSERT_EQ(lines.size(), 4u) << status.out;
  EXPECT_EQ(lines[0], "Last runs: none in the run logs of " + folder_.path());
  EXPECT_EQ(lines[1], "Files waiting: 2, oldest 20240105_093000, 150 bytes in " + folder_.path() +
                          "/AutoLoadData");
  // The journal has just been written, so its time is the present and only the century can be
  // compared.
  EXPECT_THAT(lines[2], StartsWith("Mark journal: " + folder_.path() +
                                   "/MarkJournal.dat, 12 bytes, modified 20"));
  // No run has taken place, so the stamp can only come from the file names, and the later of the
  // two waiting files gives it.
  EXPECT_EQ(lines[3], "Newest stamp made: 20240106_100000");
}

// The run waits for a compressor that hangs: the report shows it without
// waiting for the lock and without writing to its log.
TEST_F(StatusReport, AnswersWhileARunHoldsTheLock) {
  fs::remove(folder_ / "gzip.exe");
  // Longer than a sanitized second start and report take on a loaded
  // machine: the run must still be waiting when the report is checked. It is
  // ended below.
  InstallScript(folder_ / "gzip.exe", "#!/bin/sh\nsleep 120\n");
  fs::create_directory(folder_ / "AutoLoadData");
  WriteFile(Work("20240105_093000_가게.txt"), "Insert Into A (1);\r\n# END #\r\n");
  Child run = folder_.Start(folder_.Ferrix(), {}, "");
  for (int i = 0; i < 100 && IsProcessExist("gzip.exe", ReportProcessLookup) <= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GT(IsProcessExist("gzip.exe", ReportProcessLookup), 0) << "the run did not get as far";
  // A second start gives way and writes its line in the middle of the run's.
  EXPECT_EQ(folder_.Run(folder_.Ferrix(), {}).status, kExitAnotherInstance);

  const RunResult status = Status();

  EXPECT_EQ(status.status, 2);
  const std::vector<std::string> lines = Lines(status.out);
  ASSERT_EQ(lines.size(), 8u) << status.out;
  EXPECT_THAT(lines[1], HasSubstr("  no exit line yet: running now, or cut short"));
  EXPECT_THAT(lines[2], StartsWith("      last line: "));
  EXPECT_THAT(lines[3], HasSubstr("  exit 5 (another run held the lock)"));
  EXPECT_THAT(lines[4], StartsWith("      EXIT (App.PrevInstance) another run holds the lock: "
                                   "process " +
                                   std::to_string(run.pid()) + ", started "));
  EXPECT_THAT(lines[5], StartsWith("Files waiting: 1, oldest 20240105_093000, "));
  EXPECT_FALSE(run.Wait(std::chrono::seconds(0))) << "the run ended before the report";
  for (int32_t id; (id = IsProcessExist("gzip.exe", ReportProcessLookup)) > 0;) KillProcess(id);
}

}  // namespace
}  // namespace ferrix::test
