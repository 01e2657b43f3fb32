// The run cycle: one run's export, compression and upload. The window's first
// activation starts it; quiet and windowless runs call it directly.
#pragma once

#include <cstdint>
#include <string>

#include "app/compressor.h"
#include "app/cycle_view.h"
#include "app/run_context.h"
#include "export/export.h"

namespace ferrix {

// The process's exit status, for a scheduler that alerts on failure.
enum ExitStatus : int {
  kExitDone = 0,             // everything sent, or nothing to send
  kExitNotStarted = 1,       // settings missing or a refused command line
  kExitFilesWaiting = 2,     // files wait in the work folder for a later run
  kExitCompressorHang = 3,   // the compressor outlived the final wait
  kExitErrorsReported = 4,   // an error was reported, or a damaged file lies set aside
  kExitAnotherInstance = 5,  // another run holds the lock
};

// Runs the cycle once per process and closes the view at its end.
void Form_Activate(RunContext& ctx, CycleView& view);

// The cycle's steps with the given limits (Form_Activate uses the defaults);
// gives the exit status of the run. The view shows the version; the cycle
// stores the transport it used in ctx.UploadType.
ExitStatus RunCycle(RunContext& ctx, CycleView& view, const CycleLimits& limits);

// The exit status of the cycle that ran in this process; kExitDone when none ran.
ExitStatus CycleExitStatus();

// What script generation needs of the run, and of config.ini. A
// MaxStatementBytes that is out of its range gives the default, with the
// line StatementLimitFault in the run log.
ExportSettings ScriptSettings(const RunContext& ctx);

}  // namespace ferrix
