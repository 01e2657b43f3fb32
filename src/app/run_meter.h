// The meter that shows the run's progress: the window's bar while the window
// is shown, a line on a terminal for a windowless run, otherwise one that does
// nothing. Whoever starts the cycle chooses it; the cycle hands it to script
// generation.
#pragma once

#include "export/progress_meter.h"

namespace ferrix {

ProgressMeter& RunMeter();
void SetRunMeter(ProgressMeter* meter);  // nullptr restores the meter that does nothing

}  // namespace ferrix
