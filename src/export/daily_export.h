// The daily summary export: one DailyDataTB row per day of the period, with
// the settlement figures of the day.
#pragma once

#include <string>

#include "db/value.h"
#include "export/export.h"
#include "export/script_run.h"
#include "settlement/settlement.h"

namespace ferrix {

// The run-log line of a day left out because its figures could not be computed.
inline constexpr char kSkippedDay[] = "MakeSQL ... (6) DailyDataTB 결산 오류로 제외 ... ";

// For every day from DateFrom to DateTo: the removal of the shop's row of the
// day and its insert; a day whose figures fail is left out with its line.
// Never adds to the run's source count. False when an error ended it.
bool MakeSQL_DailyDataTB(const ExportSettings& run, ScriptRun& scriptRun);

// The two statements of one day, as they go into the upload script.
std::string DailyDataRemoval(const ExportSettings& run, const DateTime& day);
std::string DailyDataInsert(const ExportSettings& run, const DateTime& day,
                            const DailyFigures& figures);

}  // namespace ferrix
