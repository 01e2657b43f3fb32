// The run of FX_MakeSQL, built by it and handed to each exporter: the upload
// script, the run's tally, the progress meter and the count of error reports.
// Everything an exporter changes besides the shop's files and the logs is
// here, so two runs never share anything.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "db/value.h"
#include "export/export.h"
#include "export/progress_meter.h"
#include "export/upload_script.h"

namespace ferrix {

// What the exporters learn on the way: the business days that the exported
// rows touch, the card fee table, read once per run, and the count of sources
// that had rows.
class RunTally {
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

struct ScriptRun {
  // The script at run.ScriptPath, with the run's statement limit.
  ScriptRun(const ExportSettings& run, ProgressMeter& meter);

  UploadScript script;
  RunTally tally;
  ProgressMeter& meter;
  // Where VisitSource moves the meter while an exporter runs; an empty span
  // (a quiet run, or between exporters) keeps it where it is.
  MeterSpan exporterSpan;
  // Error reports written by the run's procedures.
  int failureCount = 0;
};

}  // namespace ferrix
