#include "app/startup.h"

#include <gtest/gtest.h>

namespace ferrix {
namespace {

struct PeriodCase {
  const char* argumentText;
  bool resend;
  const char* from;  // "" when no period is taken
  const char* to;
  std::string refused;  // the token refused, or empty
};

class PeriodArgument : public testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodArgument, TakesOnlyTwoRealDates) {
  const PeriodCase& c = GetParam();
  const CommandLine line = ReadCommandLine(c.argumentText);
  EXPECT_EQ(line.resendPeriod, c.resend);
  EXPECT_EQ(line.dateFrom, c.from);
  EXPECT_EQ(line.dateTo, c.to);
  EXPECT_EQ(line.refusal, c.refused.empty() ? "" : "기간 인수 오류 (" + c.refused + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, PeriodArgument,
    testing::Values(PeriodCase{"T2024010120240131", true, "2024-01-01", "2024-01-31", ""},
                    PeriodCase{"t2024010120240131", false, "2024-01-01", "2024-01-31", ""},
                    PeriodCase{"X2024022920240301", false, "2024-02-29", "2024-03-01", ""},
                    // An end before the start would look like a resend and send nothing.
                    PeriodCase{"T2024013120240101", false, "", "", "T2024013120240101"},
                    PeriodCase{"T2024010120240101", true, "2024-01-01", "2024-01-01", ""},
                    // A later period argument overrides an earlier one.
                    PeriodCase{"T2024010120240131 t2023050120230502", false, "2023-05-01",
                               "2023-05-02", ""},
                    PeriodCase{"T2024013220240131", false, "", "", "T2024013220240131"},
                    PeriodCase{"T2023022920240101", false, "", "", "T2023022920240101"},
                    PeriodCase{"T2024010120241301", false, "", "", "T2024010120241301"},
                    PeriodCase{"T0000010120240101", false, "", "", "T0000010120240101"},
                    PeriodCase{"T2024-01-01202401", false, "", "", "T2024-01-01202401"},
                    PeriodCase{"T20240101'OR'1'=1", false, "", "", "T20240101'OR'1'=1"},
                    // Seventeen characters, more bytes: still a period argument, refused.
                    PeriodCase{"T２０２４０１０１２０２４０１３１", false, "", "",
                               "T２０２４０１０１２０２４０１３１"},
                    // The first refused token is the one reported; a good one does not cancel it.
                    PeriodCase{"abcdefghijklmnopq T2024010120240131 0123456789abcdefg", true,
                               "2024-01-01", "2024-01-31", "abcdefghijklmnopq"}));

// Any other word is refused: a word meant as something else must not start
// a real upload. Two spaces in a row give an empty token, which is no word.
TEST(CommandLine, UnknownWordsAreRefusedByTheFirst) {
  const std::pair<const char*, const char*> cases[] = {
      {"T202401012024013", "unknown argument (T202401012024013)"},
      {"/q  --dry-run T20240101202401311", "unknown argument (--dry-run)"},
      {"-debugx", "unknown argument (-debugx)"},
      {"\"-debug\"", "unknown argument (\"-debug\")"},
      {"-debug  /q", ""},
  };
  for (const auto& [text, refusal] : cases) EXPECT_EQ(ReadCommandLine(text).refusal, refusal) << text;
}

TEST(CommandLine, SwitchesInAnyCaseSplitAtEverySpace) {
  const CommandLine line = ReadCommandLine("-DEBUG  /Q");
  EXPECT_TRUE(line.debug);
  EXPECT_TRUE(line.quiet);
  EXPECT_FALSE(line.close);
  EXPECT_FALSE(ReadCommandLine("").quiet);
}

TEST(CommandLine, CloseStopsReadingAtItsToken) {
  const CommandLine line = ReadCommandLine("-debug /C /q T2024013220240131");
  EXPECT_TRUE(line.close);
  EXPECT_TRUE(line.debug);
  EXPECT_FALSE(line.quiet);
  EXPECT_EQ(line.refusal, "");
}

// What Linux or Windows cannot hold in a file name (a backslash, also of the
// escapes, is a folder there; a colon names a stream) becomes "_".
TEST(FileNamePart, EscapesLikeSqlAndKeepsTheNameInItsFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"김밥천국", "김밥천국"},
      {"Kim's \\Cafe", "Kim_'s __Cafe"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"..\\..\\boot.ini", "..__..__boot.ini"},
      {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"tab\there\x7f", "tab_here_"},
      {std::string("a\0b", 3), "a_0b"},
      {"a\032b", "a_Zb"},
      {"..", "_"},
      {".", "_"},
      {".a.", ".a."},
      {"", ""},
  };
  for (const auto& [sangho, part] : cases) EXPECT_EQ(FileNamePart(sangho), part) << sangho;
}

TEST(NameRunFiles, DatesAndTimeZeroPadded) {
  RunContext context;
  context.ProgramFolder = "/shop";
  context.Sangho = "Kim's";
  NameRunFiles(context, LocalTime{2024, 1, 5, 13, 45, 2, 7});
  EXPECT_EQ(context.ScriptPath, "/shop/AutoLoadData/20240105_134502_Kim_'s.txt");
  EXPECT_EQ(context.LogPath, "/shop/20240105U.log");
  EXPECT_EQ(context.InetLogPath, "/shop/20240105INet.log");
}

}  // namespace
}  // namespace ferrix
