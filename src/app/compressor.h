// The compressor, gzip.exe of the program folder: started on each script that
// waits in the work folder, and waited for by its name, so that one left over
// from an earlier run is waited for too.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_context.h"
#include "sysutil/child_process.h"

namespace ferrix {

// How long the cycle waits for the compressor; tests shorten them.
struct CycleLimits {
  uint32_t startDelayMs = 500;    // before the cycle starts its work
  uint32_t afterStartMs = 1000;   // after starting the compressor on one script
  uint32_t scriptWaitMs = 30000;  // longest wait for the compressor of one script
  uint32_t finalWaitMs = 180000;  // longest wait for a compressor at the end
  uint32_t pollMs = 1000;         // pause between look-ups of the compressor
};

// Ends a compressor an earlier run left running; said in the run log.
void EndLeftoverCompressor(const std::string& logPath);

// Waits while a compressor runs, sleeping without processing window events;
// own, when given, is ours, which counts as running until it has ended. False
// when one still runs after limitMs.
bool WaitForCompressor(uint32_t limitMs, uint32_t pollMs, ChildProcess* own = nullptr);

// Compresses the scripts of the work folder one after another. The script
// that a batch of marks in the journal at journalPath still owns is held.
void CompressScripts(const RunContext& ctx, const std::string& journalPath,
                     const CycleLimits& limits);

}  // namespace ferrix
