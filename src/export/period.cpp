/*
 * Builds the SQL text that limits an export to its period, for the head office and for the local
 * database. The bounds are joined into the text as they are, so each passes through PeriodBound
 * first; Group and Sangho go through SqlStr.
 */
#include "export/period.h"

#include "export/head_office_text.h"
#include "sysutil/error.h"

namespace ferrix {

const std::string& PeriodBound(const std::string& bound) {
  static constexpr std::string_view kForm = "0000-00-00";
  bool fits = bound.size() == kForm.size();
  for (size_t i = 0; fits && i < bound.size(); ++i) {
    // "2024-01-05" fits; "2024/01/05" fails at the first slash.
    fits = kForm[i] == '-' ? bound[i] == '-' : bound[i] >= '0' && bound[i] <= '9';
  }
  if (!fits) throw Error(kTypeMismatch, "Type mismatch");
  return bound;
}

std::string PeriodRemoval(const ExportSettings& run, std::string_view table,
                          std::string_view prefix, std::string_view dateColumn) {
  const std::string column(prefix);
  const std::string date = column + "_" + std::string(dateColumn);
  // Both bounds belong to the period, as in PeriodRows, so the days removed match the days
  // selected again.
  return "Delete FROM " + std::string(table) + "  Where " + column + "_GROUP = '" +
         SqlStr(run.Group) + "'   And " + column + "_SANGHO = '" + SqlStr(run.Sangho) + "'   And " +
         date + " >= '" + PeriodBound(run.DateFrom) + "'   And " + date + " <= '" +
         PeriodBound(run.DateTo) + "';";
}

std::string PeriodRows(const ExportSettings& run) {
  return " Where rdate >= #" + PeriodBound(run.DateFrom) + "#   And rdate <= #" +
         PeriodBound(run.DateTo) + "#";
}

}  // namespace ferrix
