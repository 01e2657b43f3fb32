/*
 * Gathers the distinct day numbers of exported rows, from date or text values, in one process-wide
 * object that StartScriptRun replaces with an empty one.
 */
#include "export/script_run.h"

#include <variant>

namespace ferrix {

void ScriptRun::Touch(const Value& businessDay) {
  if (const auto* day = std::get_if<DateTime>(&businessDay.data())) {
    touchedDays_.insert(day->days);
  } else if (const auto* text = std::get_if<std::string>(&businessDay.data())) {
    if (auto parsed = DateTime::Parse(*text)) touchedDays_.insert(parsed->days);
  }
}

ScriptRun& ThisRun() {
  static ScriptRun run;
  return run;
}

void StartScriptRun() {
  ThisRun() = ScriptRun();
}

}  // namespace ferrix
