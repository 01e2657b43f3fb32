#include "export/script_procedure.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "db/convert.h"
#include "export/export.h"
#include "export/head_office_text.h"
#include "export/progress_meter.h"
#include "export/script_run.h"
#include "log/log.h"
#include "sysutil/clock.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

// Moves the meter in whole percents of the source, so a long source costs at
// most a hundred repaints. A quiet run sets no span and so moves nothing.
class SourceProgress {
 public:
  SourceProgress(ProgressMeter& meter, MeterSpan& exporterSpan, int64_t rows)
      : meter_(meter), exporterSpan_(exporterSpan), rows_(rows), span_(exporterSpan) {}

  void Visited(int64_t visited) {
    if (span_.to == span_.from) return;
    const int64_t percent = visited * 100 / rows_;
    if (percent == shown_) return;
    shown_ = percent;
    const double value = span_.from + (span_.to - span_.from) * static_cast<double>(percent) / 100;
    meter_.SetValue(value);
    exporterSpan_.from = value;
    DoEvents();
  }

 private:
  ProgressMeter& meter_;
  MeterSpan& exporterSpan_;
  int64_t rows_;
  MeterSpan span_;
  int64_t shown_ = 0;
};

}  // namespace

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

std::unique_ptr<Recordset> OpenRows(Database* database, const std::string& source, int type,
                                    const std::vector<Value>& parameters) {
  try {
    return JetOpenRSTOrRaise(database, source, type, parameters);
  } catch (const Error& e) {
    // The fault of a row, which its exporter may hold back; the others leave
    // no recordset.
    if (e.code() == kValueTooLong) throw;
  } catch (const std::exception&) {
  }
  throw Error(kObjectNotSet, "Object variable or With block variable not set");
}

void CloseQuietly(std::unique_ptr<Recordset>& recordset) {
  try {
    if (recordset) recordset->Close();
  } catch (...) {
  }
  recordset.reset();
}

void CloseQuietly(std::unique_ptr<Database>& database) {
  try {
    if (database) database->Close();
  } catch (...) {
  }
  database.reset();
}

void VisitRows(Recordset& rows, const std::function<void()>& visitRow) {
  const int64_t count = rows.RecordCount();
  if (count <= 0) return;
  rows.MoveFirst();
  for (int64_t i = 0; i < count; ++i) {
    visitRow();
    rows.MoveNext();
  }
}

void VisitSource(ScriptRun& scriptRun, Recordset& rows, const std::function<void()>& visitRow) {
  const int64_t count = rows.RecordCount();
  if (count <= 0) return;
  ++scriptRun.tally.sourceCount;
  SourceProgress progress(scriptRun.meter, scriptRun.exporterSpan, count);
  int64_t visited = 0;
  VisitRows(rows, [&] {
    visitRow();
    progress.Visited(++visited);
  });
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

std::string FlagDigit(const Value& value) {
  return ToLng(value) == -1 ? "1" : "0";
}

std::string AbsoluteDigits(const Value& value) {
  return std::to_string(std::llabs(int64_t{ToLng(value)}));
}

const std::string& PeriodBound(const std::string& bound) {
  static constexpr std::string_view kForm = "0000-00-00";
  bool fits = bound.size() == kForm.size();
  for (size_t i = 0; fits && i < bound.size(); ++i) {
    fits = kForm[i] == '-' ? bound[i] == '-' : bound[i] >= '0' && bound[i] <= '9';
  }
  if (!fits) throw Error(kTypeMismatch, "Type mismatch");
  return bound;
}

std::string PeriodRemoval(const ExportSettings& run, std::string_view table,
                          std::string_view prefix, std::string_view dateColumn) {
  const std::string column(prefix);
  const std::string date = column + "_" + std::string(dateColumn);
  return "Delete FROM " + std::string(table) + "  Where " + column + "_GROUP = '" +
         SqlStr(run.Group) + "'   And " + column + "_SANGHO = '" + SqlStr(run.Sangho) + "'   And " +
         date + " >= '" + PeriodBound(run.DateFrom) + "'   And " + date + " <= '" +
         PeriodBound(run.DateTo) + "';";
}

std::string PeriodRows(const ExportSettings& run) {
  return " Where rdate >= #" + PeriodBound(run.DateFrom) + "#   And rdate <= #" +
         PeriodBound(run.DateTo) + "#";
}

InsertStatement::InsertStatement(std::string_view table, std::string_view afterColumns,
                                 std::string_view beforeValues)
    : head_("Insert Into " + std::string(table) + " ("),
      middle_(std::string(afterColumns) + std::string(beforeValues)) {
  // Room for a wide row, so that building it seldom grows the texts.
  columns_.reserve(1024);
  values_.reserve(1024);
}

void InsertStatement::Text(std::string_view column, const Value& value) {
  NextColumn(column);
  values_ += '\'';
  AppendSqlStr(values_, value);
  values_ += '\'';
}

void InsertStatement::Number(std::string_view column, int64_t value) {
  NextColumn(column);
  char digits[24];
  values_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void InsertStatement::Quoted(std::string_view column, std::string_view text) {
  NextColumn(column);
  values_ += '\'';
  values_ += text;
  values_ += '\'';
}

// The column, and the separator before its value.
void InsertStatement::NextColumn(std::string_view column) {
  if (!columns_.empty()) {
    columns_ += ", ";
    values_ += ", ";
  }
  columns_ += column;
}

std::string InsertStatement::Statement() const {
  std::string statement;
  statement.reserve(head_.size() + columns_.size() + middle_.size() + values_.size() + 2);
  statement.append(head_).append(columns_).append(middle_).append(values_).append(");");
  return statement;
}

}  // namespace ferrix
