/*
 * Turns an Error or standard exception that leaves a procedure's body into one counted report in
 * the run log and a false result.
 */
#include "export/script_procedure.h"

#include "log/log.h"

namespace ferrix {

void ReportScriptFailure(ScriptRun& scriptRun, const std::string& runLogPath,
                         const std::string& procedure, const Failure& failure) {
  // Counted first, so the count stands even if writing the log raises.
  ++scriptRun.failureCount;
  MsgFileMS("<e>lib_FX_A->" + procedure + "[Erl:=" + std::to_string(failure.statement) +
                ", Eno:=" + std::to_string(failure.code) + "]\r\n   " + failure.description,
            runLogPath);
}

bool RunTrapped(ScriptRun& scriptRun, const std::string& runLogPath, const std::string& procedure,
                const int& step, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const Error& e) {
    ReportScriptFailure(scriptRun, runLogPath, procedure, {step, e.code(), e.what()});
  } catch (const std::exception& e) {
    // A standard exception brings no code, so Eno is 0.
    ReportScriptFailure(scriptRun, runLogPath, procedure, {step, 0, e.what()});
  }
  return false;
}

}  // namespace ferrix
