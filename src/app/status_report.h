// "ferrix --status": what the last runs did and what waits, read from the
// run logs and the work folder. It changes nothing and takes no lock, so it
// answers while a run works.
#pragma once

#include <string>

namespace ferrix {

// Prints the report in the terminal's encoding; 0 when nothing waits in the
// work folder, 2 when something does.
int PrintStatus(const std::string& programFolder);

// The newest script stamp (YYYYMMDD_hhmmss) that runs have made: the latest
// of the names in the work folder and the start of the runs in the newest run
// log; empty when there is neither.
std::string NewestStampMade(const std::string& programFolder);

}  // namespace ferrix
