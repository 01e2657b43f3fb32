// The business day: a shop's day runs from its start hour (set_basic's
// jobtime_start) to the same hour of the next calendar day.
#pragma once

#include <cstdint>

#include "db/value.h"

namespace ferrix {

// The business date of a moment for a day that starts at startHour.
DateTime GetJobDate(const DateTime& moment, int16_t startHour);

// Get_RDate, which sets a run's period to the current business day, is
// declared with the exporters in export/export.h.

}  // namespace ferrix
