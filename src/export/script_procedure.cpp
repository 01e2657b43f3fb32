#include "export/script_procedure.h"

#include <charconv>
#include <cstdlib>

#include "db/convert.h"
#include "export/export.h"
#include "export/head_office_text.h"
#include "export/progress_meter.h"
#include "export/script_run.h"
#include "export/upload_script.h"
#include "log/log.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

struct MeterSpan {
  double from = 0;
  double to = 0;
};

MeterSpan& ExporterSpan() {
  static MeterSpan span;
  return span;
}

int& ScriptFailures() {
  static int count = 0;
  return count;
}

// Moves the meter in whole percents of the source, so a long source costs at
// most a hundred repaints. A quiet run sets no span and so moves nothing.
class SourceProgress {
 public:
  explicit SourceProgress(int64_t rows) : rows_(rows), span_(ExporterSpan()) {}

  void Visited(int64_t visited) {
    if (span_.to == span_.from) return;
    const int64_t percent = visited * 100 / rows_;
    if (percent == shown_) return;
    shown_ = percent;
    const double value = span_.from + (span_.to - span_.from) * static_cast<double>(percent) / 100;
    Meter().SetValue(value);
    ExporterSpan().from = value;
    DoEvents();
  }

 private:
  int64_t rows_;
  MeterSpan span_;
  int64_t shown_ = 0;
};

}  // namespace

int ScriptFailureCount() { return ScriptFailures(); }

void ReportScriptFailure(const std::string& runLogPath, const std::string& procedure,
                         const Failure& failure) {
  ++ScriptFailures();
  MsgFileMS("<e>lib_FX_A->" + procedure + "[Erl:=" + std::to_string(failure.statement) +
                ", Eno:=" + std::to_string(failure.code) + "]\r\n   " + failure.description,
            runLogPath);
}

void UseScriptOf(const ExportSettings& run) {
  Script().SetPath(run.ScriptPath);
  Script().SetStatementLimit(run.MaxStatementBytes);
}

bool RunTrapped(const std::string& runLogPath, const std::string& procedure, const int& step,
                const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const Error& e) {
    ReportScriptFailure(runLogPath, procedure, {step, e.code(), e.what()});
  } catch (const std::exception& e) {
    ReportScriptFailure(runLogPath, procedure, {step, 0, e.what()});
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

void VisitSource(Recordset& rows, const std::function<void()>& visitRow) {
  const int64_t count = rows.RecordCount();
  if (count <= 0) return;
  ++ThisRun().sourceCount;
  SourceProgress progress(count);
  int64_t visited = 0;
  VisitRows(rows, [&] {
    visitRow();
    progress.Visited(++visited);
  });
}

void SetExporterMeterSpan(double from, double to) {
  ExporterSpan() = {from, to};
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
