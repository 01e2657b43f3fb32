// The export period in SQL text: its bounds checked, the resend's removals at
// the head office, and the local condition that selects its rows.
#pragma once

#include <string>
#include <string_view>

#include "export/export.h"

namespace ferrix {

// A period bound (DateFrom, DateTo) checked before it goes into SQL text:
// "YYYY-MM-DD" with digits in every place, else error 13.
const std::string& PeriodBound(const std::string& bound);

// The resend mode's removal of the shop's rows of the period from a table of
// the server whose columns carry the prefix (CS for CS_GROUP, CS_SANGHO,
// CS_RDATE, or the given date column).
std::string PeriodRemoval(const ExportSettings& run, std::string_view table,
                          std::string_view prefix, std::string_view dateColumn = "RDATE");
// The local condition on rdate that selects the rows of the period.
std::string PeriodRows(const ExportSettings& run);

}  // namespace ferrix
