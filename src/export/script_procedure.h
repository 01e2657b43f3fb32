// What the script-generation procedures share: their error handling and
// report. The rest is in export/source_rows.h (reading), export/period.h and
// export/insert_statement.h (the statements).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "db/value.h"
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

}  // namespace ferrix
