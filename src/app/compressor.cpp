#include "app/compressor.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "app/cut_script.h"
#include "app/work_folder.h"
#include "export/mark_journal.h"
#include "log/log.h"
#include "sysutil/clock.h"
#include "sysutil/events.h"
#include "sysutil/process.h"

namespace ferrix {
namespace {

const char kCompressor[] = "gzip.exe";

// A plain sleep between look-ups that ends early when our own compressor
// ends meanwhile, so that the run does not idle for most of a pause after it.
void PauseBetweenLookups(uint32_t pollMs, ChildProcess* own) {
  if (!own || own->HasEnded()) return SleepMs(pollMs);
  const uint32_t start = TickCount();
  while (TickCount() - start < pollMs && !own->HasEnded()) {
    SleepMs(std::min<uint32_t>(pollMs, 20));
  }
}

// Our own compressor runs until it has ended, whether or not the process
// list shows it yet (a process just started may not be listed at once).
bool CompressorRunning(ChildProcess* own) {
  return (own && !own->HasEnded()) || IsProcessExist(kCompressor, ReportProcessLookup) > 0;
}

// A compressor that ended without finishing leaves the script; the reason
// goes to the run log.
void LogCompressorEnd(ChildProcess& compressor, const std::string& name,
                      const std::string& logPath) {
  if (compressor.HasEnded() && !compressor.Succeeded()) {
    MsgFileMS("SQL 압축 실패 ... " + name + " (" + compressor.EndText() + ")", logPath);
  }
}

}  // namespace

void EndLeftoverCompressor(const std::string& logPath) {
  const int32_t leftover = IsProcessExist(kCompressor, ReportProcessLookup);
  if (leftover <= 0) return;
  KillProcess(leftover);
  MsgFile("Ferrix.exe ... Kills the Previous !!!!!!!!!!", logPath);
}

bool WaitForCompressor(uint32_t limitMs, uint32_t pollMs, ChildProcess* own) {
  const uint32_t start = TickCount();
  while (CompressorRunning(own)) {
    if (TickCount() - start > limitMs) return false;
    PauseBetweenLookups(pollMs, own);
  }
  return true;
}

void CompressScripts(const RunContext& ctx, const std::string& journalPath,
                     const CycleLimits& limits) {
  const std::string workFolder = WorkFolderOf(ctx.ProgramFolder);
  // A batch of marks that could not be settled still owns lines of its
  // script: the script stays as it is, and the files after it wait with it.
  const std::string held = JournaledScript(journalPath);
  for (const std::string& name : SortedNames(workFolder, IsPendingScript)) {
    const std::string path = workFolder + "/" + name;
    if (path == held) {
      MsgFileMS("SQL 압축 보류 ... " + name + " (" + journalPath + ")", ctx.LogPath);
      continue;
    }
    std::unique_ptr<ChildProcess> compressor;
    try {
      if (CloseCutScript(path)) MsgFileMS("SQL 복구 ... " + name, ctx.LogPath);
      // --synchronous: the .gz reaches the disk before gzip removes the script,
      // whose rows are already marked, so a power cut cannot take both.
      compressor =
          std::make_unique<ChildProcess>(ctx.ProgramFolder + "/" + kCompressor,
                                         std::vector<std::string>{"-f", "--synchronous", path});
    } catch (const std::exception& e) {
      // The script stays and the next run tries again.
      MsgFileMS("SQL 압축 실패 ... " + name + " (" + e.what() + ")", ctx.LogPath);
      continue;
    }
    Delay(limits.afterStartMs);
    WaitForCompressor(limits.scriptWaitMs, limits.pollMs, compressor.get());
    LogCompressorEnd(*compressor, name, ctx.LogPath);
  }
}

}  // namespace ferrix
