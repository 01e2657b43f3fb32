// The control of script generation: the generation marker, the export
// period, the exporters in their fixed order, and the end of the script.
#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "export/business_day.h"
#include "export/daily_export.h"
#include "export/export.h"
#include "export/mark_journal.h"
#include "export/progress_meter.h"
#include "export/script_procedure.h"
#include "export/script_run.h"
#include "export/upload_script.h"
#include "log/log.h"
#include "sysutil/events.h"
#include "sysutil/file.h"

namespace ferrix {
namespace {

struct ExporterStep {
  bool (*run)(const ExportSettings&);
  int meterAfter;  // meter value once the exporter is done
};

constexpr ExporterStep kExporters[] = {
    {MakeSQL_Selling, 4},      {MakeSQL_Credit2, 6},      {MakeSQL_CustomerSelling, 8},
    {MakeSQL_EmployeeItem, 9}, {MakeSQL_DailyDataTB, 10},
};

constexpr int kMeterFullScale = 10;

void ShowMeter(const ExportSettings& run, int value) {
  if (run.QuietMode) return;
  Meter().SetValue(value);
  DoEvents();
}

void RunExporters(const ExportSettings& run, int& step) {
  int meter = 0;
  for (const ExporterStep& exporter : kExporters) {
    step = 6;
    if (!run.QuietMode) SetExporterMeterSpan(meter, exporter.meterAfter);
    exporter.run(run);
    SetExporterMeterSpan(0, 0);
    step = 7;
    ShowMeter(run, exporter.meterAfter);
    meter = exporter.meterAfter;
  }
}

// The business days whose rows or summaries the script carries, as runs of
// days ("2024-01-05~2024-01-07, 2024-01-09"): a script that is lost is
// replaced by resending them.
std::string CoveredDays(const ExportSettings& run) {
  std::set<int32_t> days = ThisRun().TouchedDays();
  const auto first = DateTime::Parse(run.DateFrom);
  const auto last = DateTime::Parse(run.DateTo);
  for (int32_t day = first ? first->days : 0; first && last && day <= last->days; ++day) {
    days.insert(day);
  }
  std::string text;
  for (auto day = days.begin(); day != days.end();) {
    auto end = day;
    while (std::next(end) != days.end() && *std::next(end) == *end + 1) ++end;
    text += (text.empty() ? "" : ", ") + DateTime{*day, 0}.Format("yyyy-MM-dd");
    if (end != day) text += "~" + DateTime{*end, 0}.Format("yyyy-MM-dd");
    day = std::next(end);
  }
  return text;
}

void MakeScript(ExportSettings& run, const GenerationMarker& setMarker, int& step) {
  step = 1;
  setMarker(NowDateTime().Format("yyyy-MM-dd hh:nn:ss"));
  step = 2;
  MsgFile("MakeSQL ... START", run.LogPath);
  step = 3;
  if (!run.QuietMode) {
    Meter().Start(kMeterFullScale);
    DoEvents();
  }
  step = 4;
  if (!run.ResendPeriod) Get_RDate(run);
  step = 5;
  UseScriptOf(run);
  // A batch that stays unsettled must not be overwritten by a new one.
  if (!FinishJournaledBatch(run.MarkJournalPath, run.LogPath)) {
    throw Error(0, "a batch cut short is still journaled in " + run.MarkJournalPath);
  }
  RunExporters(run, step);
  step = 8;
  Script().Write("# END #");
  Script().Close();
  step = 9;
  if (ThisRun().sourceCount == 0) {
    RemoveFile(run.ScriptPath);
  } else {
    MsgFile("MakeSQL ... 영업일 " + CoveredDays(run) + " ... " +
                run.ScriptPath.substr(run.ScriptPath.rfind('/') + 1),
            run.LogPath);
  }
  step = 10;
  MsgFile("MakeSQL ... END", run.LogPath);
}

}  // namespace

ScriptOutcome FX_MakeSQL(ExportSettings run, const GenerationMarker& setMarker) {
  int step = 0;
  StartScriptRun();
  const bool done =
      RunTrapped(run.LogPath, "FX_MakeSQL", step, [&] { MakeScript(run, setMarker, step); });
  SetExporterMeterSpan(0, 0);
  try {
    Script().Close();
  } catch (...) {
  }
  try {
    setMarker("");
  } catch (...) {
  }
  return {done, ThisRun().sourceCount};
}

}  // namespace ferrix
