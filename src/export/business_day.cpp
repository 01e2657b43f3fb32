/*
 * Finds the business day of the current moment, using the start hour kept in the configuration
 * database, and sets it as both ends of the run's period.
 */
#include "export/business_day.h"

#include <memory>

#include "db/checked.h"
#include "db/convert.h"
#include "db/jet.h"
#include "export/export.h"
#include "export/script_procedure.h"
#include "export/source_rows.h"

namespace ferrix {
namespace {

// The statement numbers that its error reports give (Erl).
constexpr int kOpenConfig = 1, kOpenSetBasic = 2, kReadStartHour = 3, kBusinessDay = 4;

}  // namespace

DateTime GetJobDate(const DateTime& moment, int16_t startHour) {
  constexpr int64_t kSecondsPerDay = 86400;
  // With start hour 5, 03:00 on day 100 moves back to 22:00 on day 99. The 64-bit arithmetic keeps
  // the seconds from overflowing.
  const int64_t shifted =
      int64_t{moment.days} * kSecondsPerDay + moment.seconds - int64_t{startHour} * 3600;
  // Rounds down where plain division would round towards zero: -7200 gives day -1, not 0.
  const int64_t day =
      shifted >= 0 ? shifted / kSecondsPerDay : -((-shifted - 1) / kSecondsPerDay) - 1;
  return DateTime{static_cast<int32_t>(day), 0};
}

bool Get_RDate(ExportSettings& run, ScriptRun& scriptRun) {
  int step = 0;
  // Declared outside the body so that the closes below still reach them.
  std::unique_ptr<Database> config;
  std::unique_ptr<Recordset> basic;
  const bool done = RunTrapped(scriptRun, run.LogPath, "Get_RDate", step, [&] {
    step = kOpenConfig;
    JetOpenDB(config, run.ConfigDbPath, run.LogPath);
    step = kOpenSetBasic;
    basic = OpenRows(config.get(), "SELECT jobtime_start FROM set_basic");
    step = kReadStartHour;
    // Without a settings row the day starts at midnight.
    const int32_t startHour = basic->RecordCount() > 0 ? ToLng(basic->Field("jobtime_start")) : 0;
    step = kBusinessDay;
    const std::string day = GetJobDate(NowDateTime(), CheckedInteger(startHour)).Text();
    run.DateFrom = day;
    run.DateTo = day;
  });
  CloseQuietly(basic);
  CloseQuietly(config);
  return done;
}

}  // namespace ferrix
