// Script generation: the control that writes one upload script per run, and
// the exporters that fill it, one per family of head-office tables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "db/value.h"
#include "settlement/settlement.h"

namespace ferrix {

class ProgressMeter;
struct ScriptRun;

// The longest statement the script holds, in bytes of its code page (config.ini
// [Script] MaxStatementBytes): the head office refuses a statement longer
// than its max_allowed_packet (16 MiB by default in MariaDB), and the first
// one it refuses holds up every later script.
// The least is MariaDB's smallest max_allowed_packet.
constexpr int64_t kDefaultMaxStatementBytes = int64_t{1} << 20;
constexpr int64_t kLeastMaxStatementBytes = 1024;
constexpr int64_t kGreatestMaxStatementBytes = int64_t{1} << 28;

// What one run of script generation reads and writes, filled by its caller.
struct ExportSettings {
  std::string ConfigDbPath;
  std::string DataDbPath;
  std::string OutgoDbPath;
  std::string ScriptPath;
  std::string LogPath;          // the run log
  std::string MarkJournalPath;  // the marks of a batch between its sync and commit
  std::string Group;
  std::string Sangho;
  std::string Chairman;
  Value ApplyDCinRO{false};  // config.ini [NewType], as stored
  bool QuietMode = false;    // no progress meter
  std::string DateFrom;      // "YYYY-MM-DD"
  std::string DateTo;
  bool ResendPeriod = false;
  // config.ini [Script]; rows with a longer statement are held back.
  int64_t MaxStatementBytes = kDefaultMaxStatementBytes;

  SettlementSettings Settlement() const {
    return {ConfigDbPath, DataDbPath, OutgoDbPath, LogPath, ApplyDCinRO};
  }
};

// Sets the generation marker in the settings the caller keeps: the start time
// while a script is being written, empty once generation ends.
using GenerationMarker = std::function<void(const std::string& startTime)>;

struct ScriptOutcome {
  bool done = false;        // generation reached its end
  int32_t sourceCount = 0;  // sources that had rows
  int failureCount = 0;     // error reports written
};

// Writes this run's upload script: period (the business day unless a resend
// names one), exporters in their fixed order, "# END #", and the script
// deleted when no source had rows. The meter shows the progress unless the
// run is quiet.
ScriptOutcome FX_MakeSQL(ExportSettings run, const GenerationMarker& setMarker,
                         ProgressMeter& meter);

// Each of these writes into the script of scriptRun and counts its error
// reports there.

// Sets DateFrom and DateTo of run to the current business day.
bool Get_RDate(ExportSettings& run, ScriptRun& scriptRun);

// Sales with their items (and the card payments of changed sales).
bool MakeSQL_Selling(const ExportSettings& run, ScriptRun& scriptRun);

// Card payments of config.mdb.
bool MakeSQL_Credit2(const ExportSettings& run, ScriptRun& scriptRun);

// Fee rate of a card kind in percent; 0 when the kind has none.
int16_t Rate_call(const ExportSettings& run, ScriptRun& scriptRun, const std::string& cardKind);

// Customer sales of config.mdb.
bool MakeSQL_CustomerSelling(const ExportSettings& run, ScriptRun& scriptRun);

// Attendance entries, and the removals of deleted entries, which it consumes.
bool MakeSQL_EmployeeItem(const ExportSettings& run, ScriptRun& scriptRun);

// The daily summaries are in export/daily_export.h.

}  // namespace ferrix
