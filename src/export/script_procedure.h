// What the script-generation procedures share: their error handling and
// report. The rest is in export/source_rows.h (reading), export/period.h and
// export/insert_statement.h (the statements).
#pragma once

#include <functional>
#include <string>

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

}  // namespace ferrix
