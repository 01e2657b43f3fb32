// What the script-generation procedures share: their error handling and
// report, opening and visiting source rows, and the text pieces of their
// statements.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/jet.h"
#include "db/value.h"
#include "export/export.h"
#include "export/script_run.h"
#include "sysutil/error.h"

namespace ferrix {

// Runs the body of a procedure. An error it raises ends it: the procedure's
// report, "<e>lib_FX_A->" + procedure + "[Erl:=" + step + ", Eno:=" + code +
// "]" + CR LF + three blanks + description, goes to the run log at runLogPath
// (MsgFileMS), counted in scriptRun, and the result is false. step is read
// when the error is caught.
bool RunTrapped(ScriptRun& scriptRun, const std::string& runLogPath, const std::string& procedure,
                const int& step, const std::function<void()>& body);
// The same report for a failure the procedure lives with.
void ReportScriptFailure(ScriptRun& scriptRun, const std::string& runLogPath,
                         const std::string& procedure, const Failure& failure);

// Opens a recordset (dynaset unless told), the source's ? bound to the
// parameters. Raises error 91 when there is no
// recordset to work on (the database or the query could not be opened; the
// database layer has logged why), or kValueTooLong when a row of the result
// holds a value longer than the database's value limit.
std::unique_ptr<Recordset> OpenRows(Database* database, const std::string& source,
                                    int type = dbOpenDynaset,
                                    const std::vector<Value>& parameters = {});

// Closing in a clean-up: errors are ignored, the handle is released.
void CloseQuietly(std::unique_ptr<Recordset>& recordset);
void CloseQuietly(std::unique_ptr<Database>& database);

// Visits the rows of an exporter's source, MoveNext after each: a source with
// rows adds 1 to the run's source count, and the meter moves through the
// run's exporter span. Counts are 64-bit: no backlog is too long to export.
void VisitSource(ScriptRun& scriptRun, Recordset& rows, const std::function<void()>& visitRow);
// The same for a recordset nested in a source row: not counted, no meter.
void VisitRows(Recordset& rows, const std::function<void()>& visitRow);

// The local wall clock as a date-time.
DateTime NowDateTime();

// The date of a date-time value. Raises 94 for null, 13 for a value that is
// not a date.
DateTime DateOf(const Value& value);

// A 32-bit result; raises 6 (overflow) outside the range.
int32_t CheckedLong(int64_t value);
// A value as a 16-bit number, rounded half to even; raises 94 for null and 6
// outside the range.
int16_t CheckedInteger(const Value& value);

// "1" when the Jet flag is true (-1), otherwise "0".
std::string FlagDigit(const Value& value);
// The decimal digits of the absolute value of ToLng.
std::string AbsoluteDigits(const Value& value);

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

// An "Insert Into" statement built column by column: "Insert Into " + table +
// " (" + the columns joined by ", " + afterColumns + beforeValues + the values
// joined by ", " + ");".
class InsertStatement {
 public:
  InsertStatement(std::string_view table, std::string_view afterColumns,
                  std::string_view beforeValues);
  void Text(std::string_view column, const Value& value);       // 'SqlStr(value)'
  void Number(std::string_view column, int64_t value);          // decimal, unquoted
  void Quoted(std::string_view column, std::string_view text);  // 'text' as it stands
  std::string Statement() const;

 private:
  void NextColumn(std::string_view column);

  std::string head_;
  std::string columns_;
  std::string middle_;
  std::string values_;
};

}  // namespace ferrix
