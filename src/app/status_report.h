// "ferrix --status": what the last runs did and what waits, read from the
// run logs and the work folder. It changes nothing and takes no lock, so it
// answers while a run works.
#pragma once

#include <string>

namespace ferrix {

// Prints the report in the terminal's encoding; 0 when nothing waits in the
// work folder, 2 when something does.
int PrintStatus(const std::string& programFolder);

}  // namespace ferrix
