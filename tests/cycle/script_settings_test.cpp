#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/run_cycle.h"
#include "support/temp_folder.h"

namespace ferrix {
namespace {

struct ConfigCase {
  const char* configIni;  // nullptr: no config.ini
  const char* applyDCinRO;
  int64_t maxStatementBytes;
  const char* refusedLimit;  // the value named in the run log, or nullptr
};

// The export reads no settings file itself: the run cycle hands it config.ini's
// values, and the program folder's files by their paths. A statement limit
// out of its range is named in the run log, and the default holds.
TEST(ScriptSettings, CarryConfigIniValuesAndTheProgramFolderFiles) {
  const ConfigCase cases[] = {
      {"[NewType]\r\nApplyDCinRO=True\r\n", "True", kDefaultMaxStatementBytes, nullptr},
      {"[newtype]\r\napplydcinro=-1\r\n[Script]\r\nMaxStatementBytes=4096\r\n", "-1", 4096,
       nullptr},
      {"[경영자]\r\nGroup=G1\r\n[script]\r\nmaxstatementbytes=268435456\r\n", "False",
       kGreatestMaxStatementBytes, nullptr},
      {"[Script]\r\nMaxStatementBytes=2M\r\n", "False", kDefaultMaxStatementBytes, "2M"},
      {"[Script]\r\nMaxStatementBytes=1023\r\n", "False", kDefaultMaxStatementBytes, "1023"},
      {nullptr, "False", kDefaultMaxStatementBytes, nullptr},
  };
  for (const ConfigCase& c : cases) {
    test::TempFolder folder;
    RunContext ctx;
    ctx.ProgramFolder = folder.path();
    ctx.ConfigIniPath = folder / "config.ini";
    ctx.DataDbPath = folder / "data.mdb";
    ctx.LogPath = folder / "run.log";
    ctx.Group = "G1";
    if (c.configIni) std::ofstream(ctx.ConfigIniPath, std::ios::binary) << c.configIni;

    const ExportSettings run = ScriptSettings(ctx);

    const std::string setting = c.configIni ? c.configIni : "none";
    EXPECT_EQ(run.ApplyDCinRO.Text(), c.applyDCinRO) << setting;
    EXPECT_EQ(run.MaxStatementBytes, c.maxStatementBytes) << setting;
    const std::string log = std::ifstream(ctx.LogPath) ? test::ReadFile(ctx.LogPath) : "";
    const std::string refusal = c.refusedLimit ? std::string("MakeSQL ... MaxStatementBytes ") +
                                                     c.refusedLimit +
                                                     " is no number of bytes from 1024 to "
                                                     "268435456: 1048576 is used\r\n"
                                               : "";
    EXPECT_EQ(log.substr(log.find(' ') + 1), refusal) << setting;
    EXPECT_EQ(run.DataDbPath, folder / "data.mdb");
    EXPECT_EQ(run.OutgoDbPath, folder / "outgo.mdb");
    EXPECT_EQ(run.MarkJournalPath, folder / "MarkJournal.dat");
    EXPECT_EQ(run.Group, "G1");
  }
}

}  // namespace
}  // namespace ferrix
