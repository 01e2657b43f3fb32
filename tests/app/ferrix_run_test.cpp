// End-to-end runs of the program without a display, in a temporary program
// folder.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/run_cycle.h"
#include "app/startup.h"
#include "support/program_folder.h"

namespace ferrix::test {
namespace {

// The first text of a start, compared whole: a log line of 79 or 81 dashes fails.
const std::string kDashes(80, '-');
// Written here in UTF-8; WriteConfig encodes it with ToAnsi before the program reads it. The trade
// name holds one quote and one backslash (doubled only for C++), which the script name test needs.
const char kShopConfig[] =
    "[경영자]\r\nSvrDbName=shop01\r\nGroup=G7\r\n상호=Kim's \\Cafe\r\n대표자=김철수\r\n";

// The two texts each logged start begins with. The argument text is the arguments joined by single
// blanks, or "Periodic task" when there are none.
std::vector<std::string> StartLines(const std::string& arguments) {
  return {kDashes, "Ferrix.exe ... START (" + arguments + ")"};
}

// A whole run: the start lines first, the end of the upload stage and the
// exit status last.
void ExpectWholeRun(const ProgramFolder& folder, const std::string& arguments) {
  const std::vector<std::string> texts = folder.RunLogTexts();
  // With fewer than four texts the iterators below would leave the vector or the two pairs would
  // overlap. A failed ASSERT returns from this function only; the calling test goes on.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 2), StartLines(arguments));
  EXPECT_EQ(
      std::vector<std::string>(texts.end() - 2, texts.end()),
      std::vector<std::string>({"Ferrix.exe ... UPLOAD DONE !!!!!!!!!!",
                                "Ferrix.exe ... EXIT " + std::to_string(kExitErrorsReported)}));
}

// Gives an empty text when the command cannot be started, and ignores its exit status, so a
// missing tool shows up as a failed search in the caller.
std::string CommandOutput(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    // The buffer gets no terminating null from fread, so the count n has to go along; a count of 0
    // ends the loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// What a run that ends before its run log leaves in the folder.
const std::vector<std::string> kUntouched{"config.ini", "ferrix", "ferrix.lock", "ferrix_probe"};

class FerrixRun : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a lock file, run log or config.ini left by
  // one test is not seen by the next.
  ProgramFolder folder;
};

// These folders hold no shop databases: every run reports the exporters'
// errors, and its exit status says so.
TEST_F(FerrixRun, NoArgumentsIsThePeriodicTask) {
  folder.WriteConfig(kShopConfig);
  const RunResult run = folder.Run(folder.Ferrix(), {});
  EXPECT_EQ(run.status, kExitErrorsReported) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectWholeRun(folder, "Periodic task");
}

TEST_F(FerrixRun, StartLineRepeatsTheArgumentText) {
  folder.WriteConfig(kShopConfig);
  // The arguments come back in the log with their case kept and one blank between them.
  EXPECT_EQ(folder.Run(folder.Ferrix(), {"-DEBUG", "T2024010120240131"}).status,
            kExitErrorsReported);
  ExpectWholeRun(folder, "-DEBUG T2024010120240131");
}

// One command line and the probe values it must lead to. Keys left out of expected are not checked
// for that case.
struct ContextCase {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> expected;
};

TEST_F(FerrixRun, CommandLineAndSettingsFillTheRunContext) {
  folder.WriteConfig(kShopConfig);
  // The token splits into two dates: T2024010120240131 gives 2024-01-01 and 2024-01-31. The case
  // of its first letter matters: T sets ResendPeriod to 1, t leaves it at 0 with the same dates.
  const ContextCase cases[] = {
      {{}, {{"DebugLevel", "0"}, {"QuietMode", "0"}, {"ResendPeriod", "0"}, {"DateFrom", ""}}},
      {{"-DEBUG", "T2024010120240131"},
       {{"DebugLevel", "4"},
        {"ResendPeriod", "1"},
        {"DateFrom", "2024-01-01"},
        {"DateTo", "2024-01-31"}}},
      {{"t2024010120240131"},
       {{"DebugLevel", "0"},
        {"ResendPeriod", "0"},
        {"DateFrom", "2024-01-01"},
        {"DateTo", "2024-01-31"}}},
      {{"/Q"}, {{"QuietMode", "1"}}},
  };
  for (const ContextCase& c : cases) {
    const RunResult run = folder.Run(folder.Probe(), c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [key, value] : c.expected) {
      EXPECT_EQ(ProbeValue(run.out, key), value)
          << key << " with " << testing::PrintToString(c.args);
    }
    // These values come from the settings and the folder, so they must be the same whatever the
    // arguments were.
    EXPECT_EQ(ProbeValue(run.out, "Shown"), "0");
    EXPECT_EQ(ProbeValue(run.out, "ServerDbName"), "shop01");
    EXPECT_EQ(ProbeValue(run.out, "Group"), "G7");
    EXPECT_EQ(ProbeValue(run.out, "Chairman"), "김철수");
    EXPECT_EQ(ProbeValue(run.out, "ConfigDbPath"), folder / "config.mdb");
    EXPECT_EQ(ProbeValue(run.out, "DataDbPath"), folder / "data.mdb");
    EXPECT_EQ(ProbeValue(run.out, "LogPath"), folder.RunLogPath());
  }
}

TEST_F(FerrixRun, TradeNameEscapedAndCleanedInTheScriptName) {
  folder.WriteConfig(kShopConfig);
  const RunResult run = folder.Run(folder.Probe(), {});
  ASSERT_EQ(run.status, 0) << run.err;
  // The context keeps the trade name as config.ini has it; only the name of the script is altered.
  EXPECT_EQ(ProbeValue(run.out, "Sangho"), "Kim's \\Cafe");
  const std::string script = ProbeValue(run.out, "ScriptPath");
  const std::string prefix = folder / "AutoLoadData/";
  ASSERT_TRUE(script.starts_with(prefix)) << script;
  const std::string name = script.substr(prefix.size());
  // The length of the first part is fixed: 8 digits, an underscore and 6 digits make 15
  // characters, so the trade name part starts at offset 15.
  EXPECT_TRUE(IsDigits(name.substr(0, 8)) && name[8] == '_' && IsDigits(name.substr(9, 6)))
      << "YYYYMMDD_hhmmss in " << name;
  // The result is that of putting a backslash before the quote and the backslash, then turning
  // each backslash into an underscore: Kim's \Cafe becomes Kim\'s \\Cafe and then Kim_'s __Cafe.
  EXPECT_EQ(name.substr(15), "_Kim_'s __Cafe.txt");
  // The date is taken from the script name, not from the clock, so the check still holds when
  // midnight passes after the run.
  const std::string date = script.substr(prefix.size(), 8);
  EXPECT_EQ(folder.RunLogPath(), folder / (date + "U.log"));
  EXPECT_EQ(ProbeValue(run.out, "InetLogPath"), folder / (date + "INet.log"));
}

TEST_F(FerrixRun, CloseSwitchEndsAtOnceAndLeavesTheRunLogAlone) {
  folder.WriteConfig(kShopConfig);
  // An ordinary run comes first so that there is a run log whose bytes can be compared afterwards.
  ASSERT_EQ(folder.Run(folder.Probe(), {}).status, 0);
  const std::string runLog = ReadFile(folder.RunLogPath());
  // The switch works in either case and in any place tried here. In the second list it also wins
  // over a period that would be refused, since January has no 32nd day.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/c"}, {"-debug", "/C", "T2024013220240131"}}) {
    const RunResult run = folder.Run(folder.Probe(), args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "") << "the cycle ran";
  }
  EXPECT_EQ(ReadFile(folder.RunLogPath()), runLog);
  std::vector<std::string> files = kUntouched;
  // The name of the run log starts with a digit and so sorts before "config.ini"; inserting it in
  // front keeps the list in the order FileNames returns. The substr call drops the folder and the
  // slash after it.
  files.insert(files.begin(), folder.RunLogPath().substr(folder.path().size() + 1));
  EXPECT_EQ(folder.FileNames(), files);
}

TEST_F(FerrixRun, EmptyServerNameEndsBeforeAnyStartLine) {
  folder.WriteConfig("[경영자]\r\nSvrDbName=\r\n상호=가게\r\n");
  const RunResult run = folder.Run(folder.Probe(), {"-debug"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "") << "the cycle ran";
  // The refusal alone, and no daily log: "-debug" is read only after the settings.
  EXPECT_EQ(folder.RunLogTexts(),
            std::vector<std::string>{"Ferrix.exe ... EXIT (not started) config.ini [경영자] "
                                     "SvrDbName is empty: " + folder / "config.ini"});
  std::vector<std::string> files = kUntouched;
  files.insert(files.begin(), folder.RunLogPath().substr(folder.path().size() + 1));
  EXPECT_EQ(folder.FileNames(), files);
}

TEST_F(FerrixRun, MissingConfigIniShowsItsMessageAndEnds) {
  const RunResult run = folder.Run(folder.Ferrix(), {"-debug"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("환경파일 오류"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("지정된 위치에 환경파일이 없습니다 \r\r\r\r프로그램을 종료합니다."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folder.RunLogTexts(),
            std::vector<std::string>{"Ferrix.exe ... EXIT (not started) config.ini is missing: " +
                                     folder / "config.ini"});
  // The list is spelled out because kUntouched contains config.ini, which was not written here and
  // which the program must not create.
  EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{folder.RunLogPath().substr(
                                                              folder.path().size() + 1),
                                                          "ferrix", "ferrix.lock", "ferrix_probe"}));
}

TEST_F(FerrixRun, SecondInstanceEndsWhileTheFirstHoldsTheLock) {
  folder.WriteConfig(kShopConfig);
  const int lock = open((folder / kLockFileName).c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  // An flock lock belongs to this open of the file, so the program, which opens the file itself,
  // is kept out although the test started it. LOCK_NB makes a lock that is already taken fail at
  // once instead of hanging the test.
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  const RunResult second = folder.Run(folder.Probe(), {"-debug"});
  EXPECT_EQ(second.status, kExitAnotherInstance);
  EXPECT_EQ(second.out, "") << "the cycle ran";
  // This holder wrote nothing into the lock file; the refusal says so.
  EXPECT_EQ(folder.RunLogTexts(),
            std::vector<std::string>{"Ferrix.exe ... EXIT (App.PrevInstance) another run holds "
                                     "the lock: a process that left no name"});
  // Closing the descriptor releases the lock while the file stays, so the run below also shows
  // that a leftover lock file stops nobody.
  close(lock);
  // ExpectWholeRun wants the start lines first in the log, so the refusal logged above has to go.
  std::remove(folder.RunLogPath().c_str());
  EXPECT_EQ(folder.Run(folder.Ferrix(), {}).status, kExitErrorsReported);
  ExpectWholeRun(folder, "Periodic task");
}

TEST_F(FerrixRun, RefusedPeriodIsLoggedAndNothingRuns) {
  folder.WriteConfig(kShopConfig);
  // The first date is January 32nd, which makes the period invalid although its length and digits
  // are right.
  const std::string token = "T2024013220240131";
  const RunResult run = folder.Run(folder.Probe(), {"/q", token});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "") << "the cycle ran";
  std::vector<std::string> expected = StartLines("/q " + token);
  expected.push_back("Ferrix.exe ... 기간 인수 오류 (" + token + ")");
  expected.push_back("Ferrix.exe ... EXIT 1");
  EXPECT_EQ(folder.RunLogTexts(), expected);
  // The refusal reaches standard error as well, even with "/q" given.
  EXPECT_NE(run.err.find("Ferrix.exe ... 기간 인수 오류 (" + token + ")"), std::string::npos)
      << run.err;
}

TEST_F(FerrixRun, RunLogHangulIsCp949OnDisk) {
  folder.WriteConfig(kShopConfig);
  // The argument has 17 characters, as many as T2024010120240131, and is refused as a period; its
  // Hangul then has to pass through both the start line and the error line.
  ASSERT_EQ(folder.Run(folder.Ferrix(), {"가나다라마바사아자차카타파하가나다"}).status, 1);
  const std::string bytes = ReadFile(folder.RunLogPath());
  // Raw bytes are searched, because reading the log through the project's own codec could hide an
  // error made alike in both directions.
  EXPECT_NE(bytes.find("\xB1\xE2\xB0\xA3 \xC0\xCE\xBC\xF6 \xBF\xC0\xB7\xF9"), std::string::npos)
      << "기간 인수 오류 in CP949";
  EXPECT_EQ(bytes.find("기간"), std::string::npos) << "UTF-8 on disk";
  // iconv serves as a decoder independent of the program. The quotes keep the path a single word
  // for the shell.
  const std::string decoded =
      CommandOutput("iconv -f CP949 -t UTF-8 '" + folder.RunLogPath() + "'");
  EXPECT_NE(decoded.find("START (가나다라마바사아자차카타파하가나다)\r\n"), std::string::npos)
      << decoded;
  EXPECT_NE(decoded.find("기간 인수 오류 (가나다라마바사아자차카타파하가나다)\r\n"),
            std::string::npos)
      << decoded;
}

TEST_F(FerrixRun, UnusableDisplayRunsTheCycleWithoutAWindow) {
  folder.WriteConfig(kShopConfig);
  // Nothing is expected to answer at this display number; the run must carry on without a window
  // instead of failing.
  const RunResult run = folder.Run(folder.Probe(), {}, ":65000");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ProbeValue(run.out, "Shown"), "0");
  // The probe's cycle writes no log lines, so only the start lines are there.
  EXPECT_EQ(folder.RunLogTexts(), StartLines("Periodic task"));
}

}  // namespace
}  // namespace ferrix::test
