// What a careless installer or a hostile file can put in front of the real
// ferrix: arguments it does not know, settings that are missing or would lead
// out of the shop's folder, links in the work folder, a trade name that no
// file name can hold. Each is refused or left alone with a line that names
// it, and nothing outside the program folder is touched.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ini_accessor.h"
#include "hostile_shop.h"
#include "support/program_folder.h"
#include "support/temp_folder.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

const char kConfig[] = "[경영자]\r\nSvrDbName=h1\r\n상호=가게\r\n";

struct StartCase {
  const char* name;
  const char* config;  // config.ini as UTF-8; nullptr: none
  std::vector<std::string> args;
  int status;
  // Status 0: what standard output holds. Otherwise the refusal, on standard
  // error and in the run log; "{folder}" stands for the program folder.
  std::string expected;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

std::string InFolder(std::string text, const std::string& folder) {
  const size_t at = text.find("{folder}");
  return at == std::string::npos ? text : text.replace(at, 8, folder);
}

class StartRefusal : public testing::TestWithParam<StartCase> {};

// ferrix_probe reports its run cycle on standard output instead of running
// it: a refused start must not get that far.
TEST_P(StartRefusal, AnswersOrRefusesWithALineAndRunsNothing) {
  const StartCase& c = GetParam();
  ProgramFolder folder;
  if (c.config) folder.WriteConfig(c.config);
  const std::vector<std::string> before = folder.FileNames();

  const RunResult run = folder.Run(folder.Probe(), c.args);

  EXPECT_EQ(run.status, c.status) << run.err;
  const std::string expected = InFolder(c.expected, folder.path());
  if (c.status == 0) {
    EXPECT_THAT(run.out, HasSubstr(expected));
    EXPECT_EQ(folder.FileNames(), before) << "an answer touches nothing";
    return;
  }
  EXPECT_EQ(run.out, "") << "the cycle ran";
  EXPECT_THAT(run.err, HasSubstr(expected));
  EXPECT_THAT(folder.RunLogTexts(), Contains(expected));
  EXPECT_FALSE(fs::exists(folder / "AutoLoadData"));
}

const std::string kNotPlain =
    "Ferrix.exe ... EXIT (not started) config.ini [경영자] SvrDbName is no plain folder name (it "
    "holds /, \\, .. or a control character): {folder}/config.ini";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartRefusal,
    testing::Values(
        StartCase{"Help", kConfig, {"--help"}, 0, "Usage: ferrix [-debug] [/q] [/c] [PERIOD]"},
        StartCase{"ShortHelp", nullptr, {"-h"}, 0, "--status | --check | --help | --version"},
        StartCase{"Version", kConfig, {"--version"}, 0, "ferrix Ver. "},
        StartCase{"UnknownWord", kConfig, {"/q", "--dry-run"}, 1,
                  "Ferrix.exe ... unknown argument (--dry-run)"},
        StartCase{"FifteenCharacterPeriod", kConfig, {"/q", "T20240101202401"}, 1,
                  "Ferrix.exe ... unknown argument (T20240101202401)"},
        StartCase{"ReversedPeriod", kConfig, {"/q", "T2024013120240101"}, 1,
                  "Ferrix.exe ... 기간 인수 오류 (T2024013120240101)"},
        StartCase{"NoConfigIni", nullptr, {"/q"}, 1,
                  "Ferrix.exe ... EXIT (not started) config.ini is missing: {folder}/config.ini"},
        StartCase{"EmptyServerName", "[경영자]\r\nSvrDbName=\r\n", {"/q", "-debug"}, 1,
                  "Ferrix.exe ... EXIT (not started) config.ini [경영자] SvrDbName is empty: "
                  "{folder}/config.ini"},
        StartCase{"ServerNameLeavesItsFolder", "[경영자]\r\nSvrDbName=demo/../../notashop\r\n",
                  {"/q"}, 1, kNotPlain},
        StartCase{"ServerNameWithBackslash", "[경영자]\r\nSvrDbName=a\\b\r\n", {"/q"}, 1,
                  kNotPlain},
        StartCase{"ServerNameOfDots", "[경영자]\r\nSvrDbName=..\r\n", {"/q"}, 1, kNotPlain},
        StartCase{"ServerNameWithTab", "[경영자]\r\nSvrDbName=a\tb\r\n", {"/q"}, 1, kNotPlain}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// Entries named like scripts that the program did not make: a link to a file
// outside, a hard link, a folder. Cutting the first would damage that file,
// sending it would hand its content to the server.
TEST_F(HostileShop, EntriesOfTheWorkFolderThatItDidNotMakeAreLeftAlone) {
  ServeFtp();
  TempFolder outside;
  const std::string linked = outside / "linked";
  const std::string hard = Path("hard");
  WriteFile(linked, "outside, no end line");
  WriteFile(hard, "beside, no end line");
  fs::create_directories(WorkFolder());
  fs::create_symlink(linked, WorkFolder() + "/20240101_000000_a.txt");
  fs::create_symlink(linked, WorkFolder() + "/20240101_000001_b.txt.gz");
  fs::create_hard_link(hard, WorkFolder() + "/20240101_000002_c.txt");
  fs::create_directory(WorkFolder() + "/20240101_000003_d.gz");

  const std::vector<std::string> texts = RunFerrix(kExitDone);

  for (const char* line : {"20240101_000000_a.txt (symbolic link)",
                           "20240101_000001_b.txt.gz (symbolic link)",
                           "20240101_000002_c.txt (hard link)", "20240101_000003_d.gz (folder)"}) {
    EXPECT_THAT(texts, Contains(std::string("작업 파일 아님, 그대로 둠 ... ") + line));
  }
  EXPECT_EQ(ReadFile(linked), "outside, no end line");
  EXPECT_EQ(ReadFile(hard), "beside, no end line");
  EXPECT_EQ(WorkFiles().size(), 4u) << "all four stay";
  EXPECT_EQ(ServerFiles().size(), 1u) << "only the run's own script is sent";
  for (const std::string& name : WorkFiles()) fs::remove(WorkFolder() + "/" + name);
  ExpectEverythingSent();
}

TEST_F(HostileShop, WorkFolderThatIsALinkIsNotUsed) {
  ServeFtp();
  TempFolder outside;
  fs::create_directory_symlink(outside.path(), WorkFolder());

  const std::vector<std::string> texts = RunFerrix(kExitErrorsReported);

  EXPECT_THAT(texts, Contains(HasSubstr(WorkFolder() + " is a symbolic link: not used")));
  EXPECT_TRUE(fs::is_empty(outside.path()));
  fs::remove(WorkFolder());
  ExpectRepairedRunSendsEverything();
}

// Windows takes \ : * ? " < > | for parts of a path or a stream name.
TEST_F(HostileShop, TradeNameThatNoFileNameCanHoldIsCleaned) {
  IniAccessor(Path("config.ini")).WriteValue("경영자", "상호", Value("a\\b:c*d?e\"f<g>h|i/j"));

  RunFerrix(kExitFilesWaiting);  // no ftp.ini: the script waits

  const std::vector<std::string> waiting = WorkFiles();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].substr(15), "_a__b_c_d_e_f_g_h_i_j.txt.gz");
}

}  // namespace
}  // namespace ferrix::test
