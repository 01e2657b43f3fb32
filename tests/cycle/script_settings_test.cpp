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
};

// The export reads no settings file itself: the run cycle hands it config.ini's
// value as stored, and the program folder's files by their paths.
TEST(ScriptSettings, CarryConfigIniValueAndTheProgramFolderFiles) {
  const ConfigCase cases[] = {
      {"[NewType]\r\nApplyDCinRO=True\r\n", "True"},
      {"[newtype]\r\napplydcinro=-1\r\n", "-1"},
      {"[경영자]\r\nGroup=G1\r\n", "False"},
      {nullptr, "False"},
  };
  for (const ConfigCase& c : cases) {
    test::TempFolder folder;
    RunContext ctx;
    ctx.ProgramFolder = folder.path();
    ctx.ConfigIniPath = folder / "config.ini";
    ctx.DataDbPath = folder / "data.mdb";
    ctx.Group = "G1";
    if (c.configIni) std::ofstream(ctx.ConfigIniPath, std::ios::binary) << c.configIni;

    const ExportSettings run = ScriptSettings(ctx);

    EXPECT_EQ(run.ApplyDCinRO.Text(), c.applyDCinRO) << (c.configIni ? c.configIni : "none");
    EXPECT_EQ(run.DataDbPath, folder / "data.mdb");
    EXPECT_EQ(run.OutgoDbPath, folder / "outgo.mdb");
    EXPECT_EQ(run.MarkJournalPath, folder / "MarkJournal.dat");
    EXPECT_EQ(run.Group, "G1");
  }
}

}  // namespace
}  // namespace ferrix
