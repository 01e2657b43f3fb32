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
#include "log/log.h"
#include "sysutil/events.h"
#include "sysutil/file.h"

namespace ferrix {
namespace {

// The statement numbers that its error reports give (Erl).
constexpr int kSetMarker = 1, kStartLine = 2, kStartMeter = 3, kBusinessDay = 4, kSettleJournal = 5,
              kRunExporter = 6, kShowMeter = 7, kEndScript = 8, kScriptOutcome = 9, kEndLine = 10;

struct ExporterStep {
  bool (*run)(const ExportSettings&, ScriptRun&);
  double meterAfter;  // meter value once the exporter is done
};

constexpr ExporterStep kExporters[] = {
    {MakeSQL_Selling, 4},      {MakeSQL_Credit2, 6},      {MakeSQL_CustomerSelling, 8},
    {MakeSQL_EmployeeItem, 9}, {MakeSQL_DailyDataTB, 10},
};

constexpr int kMeterFullScale = 10;

void ShowMeter(const ExportSettings& run, ProgressMeter& meter, double value) {
  if (run.QuietMode) return;
  meter.SetValue(value);
  DoEvents();
}

void RunExporters(const ExportSettings& run, ScriptRun& scriptRun, int& step) {
  double meter = 0;
  for (const ExporterStep& exporter : kExporters) {
    step = kRunExporter;
    if (!run.QuietMode) scriptRun.exporterSpan = {meter, exporter.meterAfter};
    exporter.run(run, scriptRun);
    scriptRun.exporterSpan = {};
    step = kShowMeter;
    ShowMeter(run, scriptRun.meter, exporter.meterAfter);
    meter = exporter.meterAfter;
  }
}

// The business days whose rows or summaries the script carries, as runs of
// days ("2024-01-05~2024-01-07, 2024-01-09"): a script that is lost is
// replaced by resending them.
std::string CoveredDays(const ExportSettings& run, const RunTally& tally) {
  std::set<int32_t> days = tally.TouchedDays();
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

void MakeScript(ExportSettings& run, const GenerationMarker& setMarker, ScriptRun& scriptRun,
                int& step) {
  step = kSetMarker;
  setMarker(NowDateTime().Format("yyyy-MM-dd hh:nn:ss"));
  step = kStartLine;
  MsgFile("MakeSQL ... START", run.LogPath);
  step = kStartMeter;
  if (!run.QuietMode) {
    scriptRun.meter.Start(kMeterFullScale);
    DoEvents();
  }
  step = kBusinessDay;
  if (!run.ResendPeriod) Get_RDate(run, scriptRun);
  step = kSettleJournal;
  // A batch that stays unsettled must not be overwritten by a new one.
  if (!FinishJournaledBatch(run.MarkJournalPath, run.LogPath)) {
    throw Error(0, "a batch cut short is still journaled in " + run.MarkJournalPath);
  }
  RunExporters(run, scriptRun, step);
  step = kEndScript;
  scriptRun.script.Write("# END #");
  scriptRun.script.Close();
  step = kScriptOutcome;
  if (scriptRun.tally.sourceCount == 0) {
    RemoveFile(run.ScriptPath);
  } else {
    MsgFile("MakeSQL ... 영업일 " + CoveredDays(run, scriptRun.tally) + " ... " +
                run.ScriptPath.substr(run.ScriptPath.rfind('/') + 1),
            run.LogPath);
  }
  step = kEndLine;
  MsgFile("MakeSQL ... END", run.LogPath);
}

}  // namespace

ScriptOutcome FX_MakeSQL(ExportSettings run, const GenerationMarker& setMarker,
                         ProgressMeter& meter) {
  int step = 0;
  ScriptRun scriptRun(run, meter);
  const bool done = RunTrapped(scriptRun, run.LogPath, "FX_MakeSQL", step,
                               [&] { MakeScript(run, setMarker, scriptRun, step); });
  try {
    scriptRun.script.Close();
  } catch (...) {
  }
  try {
    setMarker("");
  } catch (...) {
  }
  return {done, scriptRun.tally.sourceCount, scriptRun.failureCount};
}

}  // namespace ferrix
