// Old daily logs go at the start of a run, so that a folder that a job
// writes into every five minutes does not grow for ever.
#pragma once

#include <optional>
#include <string>

#include "app/run_context.h"
#include "db/value.h"

namespace ferrix {

// The date in a log's name: YYYYMMDD + "U.log" (run log), YYYYMMDD +
// "INet.log" (transfer log) or yyMMdd + ".log" (daily log); nullopt for any
// other name.
std::optional<DateTime> LogFileDate(const std::string& name);

// config.ini's "Log" / "LogKeepDays" (default 90); nullopt when the value,
// handed back in text, is no number of days.
std::optional<int> LogKeepDays(const std::string& configIniPath, std::string& text);

// Deletes the logs of the program folder dated more than config.ini's
// "Log" / "LogKeepDays" days (default 90; 0 keeps every log) before today,
// with a line in the run log. A value that is no number of days keeps every
// log, with a line saying so.
void DeleteOldLogs(const RunContext& ctx);

}  // namespace ferrix
