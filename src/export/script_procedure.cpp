#include "export/script_procedure.h"

#include <cmath>
#include <limits>

#include "db/convert.h"
#include "log/log.h"
#include "sysutil/clock.h"

namespace ferrix {

void ReportScriptFailure(ScriptRun& scriptRun, const std::string& runLogPath,
                         const std::string& procedure, const Failure& failure) {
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
    ReportScriptFailure(scriptRun, runLogPath, procedure, {step, 0, e.what()});
  }
  return false;
}

DateTime NowDateTime() {
  const LocalTime t = Now();
  return DateTime::FromParts(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

DateTime DateOf(const Value& value) {
  if (value.IsNull()) throw Error(kInvalidUseOfNull, "Invalid use of Null");
  if (const auto* date = std::get_if<DateTime>(&value.data())) return *date;
  if (const auto* text = std::get_if<std::string>(&value.data())) {
    if (auto parsed = DateTime::Parse(*text)) return *parsed;
  }
  throw Error(kTypeMismatch, "Type mismatch");
}

int32_t CheckedLong(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw Error(kOverflow, "Overflow");
  }
  return static_cast<int32_t>(value);
}

int16_t CheckedInteger(const Value& value) {
  if (value.IsNull()) throw Error(kInvalidUseOfNull, "Invalid use of Null");
  const double rounded = std::nearbyint(ToDbl(value));
  if (rounded < std::numeric_limits<int16_t>::min() ||
      rounded > std::numeric_limits<int16_t>::max()) {
    throw Error(kOverflow, "Overflow");
  }
  return static_cast<int16_t>(rounded);
}

}  // namespace ferrix
