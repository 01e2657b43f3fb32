// The control of script generation: the generation marker, the export
// period, the exporters in their fixed order, and the end of the script.
#include <cstdio>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "db/convert.h"
#include "export/daily_export.h"
#include "export/export.h"
#include "export/mark_journal.h"
#include "export/progress_meter.h"
#include "export/script_procedure.h"
#include "export/script_run.h"
#include "export/upload_script.h"
#include "log/log.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

struct ExporterStep {
  bool (*run)();
  int meterAfter;  // meter value once the exporter is done
};

constexpr ExporterStep kExporters[] = {
    {MakeSQL_Selling, 4},      {MakeSQL_Credit2, 6},      {MakeSQL_CustomerSelling, 8},
    {MakeSQL_EmployeeItem, 9}, {MakeSQL_DailyDataTB, 10},
};

constexpr int kMeterFullScale = 10;

// The generation marker that the next run looks at: the start time while a
// script is being written, empty otherwise.
void SetGenerationMarker(const std::string& text) {
  const std::string& folder = Ctx().ProgramFolder;
  Ini().SetFile(folder + "/MJob.ini");
  Ini().WriteValue("UPLOAD", "UploadMaking", text);
  Ini().SetFile(folder + "/config.ini");
}

void ShowMeter(int value) {
  if (Ctx().QuietMode) return;
  Meter().SetValue(value);
  DoEvents();
}

void RunExporters(int& step) {
  int meter = 0;
  for (const ExporterStep& exporter : kExporters) {
    step = 6;
    SetExporterMeterSpan(meter, exporter.meterAfter);
    exporter.run();
    SetExporterMeterSpan(0, 0);
    step = 7;
    ShowMeter(exporter.meterAfter);
    meter = exporter.meterAfter;
  }
}

void MakeScript(int& step) {
  RunContext& ctx = Ctx();
  step = 1;
  SetGenerationMarker(NowDateTime().Format("yyyy-MM-dd hh:nn:ss"));
  step = 2;
  MsgFile("MakeSQL ... START", ctx.LogPath);
  step = 3;
  if (!ctx.QuietMode) {
    Meter().Start(kMeterFullScale);
    DoEvents();
  }
  step = 4;
  if (!ctx.ResendPeriod) Get_RDate();
  step = 5;
  FinishJournaledBatch();
  ctx.SourceCount = 0;
  StartScriptRun();
  RunExporters(step);
  step = 8;
  Script().Write("# END #");
  Script().Close();
  step = 9;
  if (ctx.SourceCount == 0) std::remove(ctx.ScriptPath.c_str());
  step = 10;
  MsgFile("MakeSQL ... END", ctx.LogPath);
}

}  // namespace

bool FX_MakeSQL() {
  int step = 0;
  const bool done = RunTrapped("FX_MakeSQL", step, [&] { MakeScript(step); });
  SetExporterMeterSpan(0, 0);
  try {
    Script().Close();
  } catch (...) {
  }
  try {
    SetGenerationMarker("");
  } catch (...) {
  }
  return done;
}

bool Get_RDate() {
  int step = 0;
  std::unique_ptr<Database> config;
  std::unique_ptr<Recordset> basic;
  const bool done = RunTrapped("Get_RDate", step, [&] {
    step = 1;
    JetOpenDB(config, Ctx().ConfigDbPath);
    step = 2;
    basic = OpenRows(config.get(), "SELECT jobtime_start FROM set_basic");
    step = 3;
    const int32_t startHour = basic->RecordCount() > 0 ? ToLng(basic->Field("jobtime_start")) : 0;
    step = 4;
    const std::string day = GetJobDate(NowDateTime(), CheckedInteger(startHour)).Text();
    Ctx().DateFrom = day;
    Ctx().DateTo = day;
  });
  CloseQuietly(basic);
  CloseQuietly(config);
  return done;
}

}  // namespace ferrix
