// The final wait for the compressor, in-process with short limits: a
// compressor that never ends ends the process before anything is sent.
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "app/run_cycle.h"
#include "app/startup.h"
#include "cycle_helpers.h"
#include "log/log.h"
#include "support/process_name_lock.h"
#include "support/temp_folder.h"
#include "sysutil/clock.h"
#include "sysutil/process.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A compressor that takes no notice of its arguments and runs for a minute.
const char kHangingCompressor[] = "#!/bin/sh\nfor i in $(seq 600); do sleep 0.1; done\n";
const CycleLimits kShortLimits{0, 50, 200, 300, 20};

// The process has no window: nothing to show or close.
class NoView final : public CycleView {
 public:
  void SetVersionCaption(const std::string&) override {}
  void Unload() override {}
  ProgressMeter& Meter() override { return meter_; }

 private:
  SilentMeter meter_;
};

class FinalWait : public ::testing::Test {
 protected:
  FinalWait() {
    RunContext& ctx = Ctx();
    ctx = RunContext{};
    ctx.ProgramFolder = program_.path();
    ctx.ServerDbName = "s1";
    ctx.ConfigIniPath = program_ / "config.ini";
    ctx.UploadIniPath = program_ / "iniUPLOAD.ini";
    ctx.ConfigDbPath = program_ / "config.mdb";
    ctx.DataDbPath = program_ / "data.mdb";
    NameRunFiles(ctx, Now());
  }
  ~FinalWait() override {
    for (int32_t id; (id = IsProcessExist("gzip.exe", ReportProcessLookup)) > 0;) KillProcess(id);
  }

  ProcessNameLock compressorLock_{"gzip.exe"};
  TempFolder program_;
};

TEST_F(FinalWait, CompressorStillRunningPastTheLimitEndsTheProcessBeforeTheUpload) {
  ASSERT_TRUE(MakeShop(program_.path(), "--empty"));
  InstallScript(program_ / "gzip.exe", kHangingCompressor);
  std::filesystem::create_directory(program_ / "AutoLoadData");
  const std::string script = program_ / "AutoLoadData/20240105_093000_x.txt";
  WriteFile(script, "Insert Into A (1);\r\n# END #\r\n");

  NoView view;
  EXPECT_EXIT(RunCycle(Ctx(), view, kShortLimits), testing::ExitedWithCode(kExitCompressorHang),
              "");

  const std::string runLog = FromAnsi(ReadFile(Ctx().LogPath));
  EXPECT_THAT(runLog, HasSubstr("MakeSQL ... END")) << "ended before the compression stage";
  EXPECT_THAT(runLog, Not(HasSubstr("SQL 압축 ... gzip.exe")));
  // The operator reads why the run ended, and that the script still waits.
  EXPECT_THAT(runLog, HasSubstr("Ferrix.exe ... EXIT (gzip.exe still runs after 300 ms, nothing "
                                "sent)\r\n"));
  EXPECT_THAT(runLog, HasSubstr("| sent 0 | waiting 1, oldest 20240105_093000\r\n"));
  EXPECT_THAT(runLog, Not(HasSubstr("Upload")));
  EXPECT_TRUE(std::filesystem::exists(script));
}

}  // namespace
}  // namespace ferrix::test
