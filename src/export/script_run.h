// What the exporters of one run share besides its ExportSettings: the
// business days that the exported rows touch, the card fee table, read once
// per run, and the count of sources that had rows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "db/value.h"

namespace ferrix {

class ScriptRun {
 public:
  // The business day of an exported row; nothing for a value that is no date.
  void Touch(const Value& businessDay);
  const std::set<int32_t>& TouchedDays() const { return touchedDays_; }

  // Card kinds, folded to lower case as the database compares them, with
  // their first Rate; nothing until read.
  std::optional<std::map<std::string, Value>> fees;

  // Sources that had rows.
  int32_t sourceCount = 0;

 private:
  std::set<int32_t> touchedDays_;
};

// The run of FX_MakeSQL under way.
ScriptRun& ThisRun();
// Forgets the previous run.
void StartScriptRun();

}  // namespace ferrix
