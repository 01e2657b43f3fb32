/*
 * Gathers the distinct business days of exported rows and gives a new run's script its path and
 * limit.
 */
#include "export/script_run.h"

#include <variant>

namespace ferrix {

void RunTally::Touch(const Value& businessDay) {
  if (const auto* day = std::get_if<DateTime>(&businessDay.data())) {
    // A set, so many rows of one day leave one entry.
    touchedDays_.insert(day->days);
  } else if (const auto* text = std::get_if<std::string>(&businessDay.data())) {
    if (auto parsed = DateTime::Parse(*text)) touchedDays_.insert(parsed->days);
  }
}

ScriptRun::ScriptRun(const ExportSettings& run, ProgressMeter& meter) : meter(meter) {
  script.SetPath(run.ScriptPath);
  script.SetStatementLimit(run.MaxStatementBytes);
}

}  // namespace ferrix
