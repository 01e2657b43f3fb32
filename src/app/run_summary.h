// The summary a run writes at its end: what it exported, sent and left
// waiting, so that an operator who reads the run log once a week can tell
// what each run did.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ferrix {

struct RunSummary {
  // Inserts per head-office table, in the order the exporters write them.
  std::vector<std::pair<std::string, int64_t>> insertsPerTable;
  int filesSent = 0;
  std::vector<std::string> filesWaiting;  // names in the work folder, sorted
  int filesSetAside = 0;  // damaged compressed files whose days are to be resent
};

// The inserts per head-office table of an upload script; all 0 when there is
// no script. Reads the file a line at a time, never whole.
std::vector<std::pair<std::string, int64_t>> CountInserts(const std::string& scriptPath);

// "Ferrix.exe ... SUMMARY ..." without its stamp.
std::string SummaryText(const RunSummary& summary);

}  // namespace ferrix
