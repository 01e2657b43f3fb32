// Attendance entries of data.mdb into EmployeeItemTB, with the server copies
// of changed and deleted entries removed.
#include "db/checked.h"
#include "db/convert.h"
#include "export/export.h"
#include "export/head_office_text.h"
#include "export/insert_statement.h"
#include "export/mark_batch.h"
#include "export/period.h"
#include "export/row_export.h"
#include "export/script_procedure.h"
#include "export/script_run.h"
#include "export/source_rows.h"
#include "log/log.h"

namespace ferrix {
namespace {

// The run-log line of an entry whose clock-in time is no time; it goes out
// as it is stored.
constexpr char kUnreadableTime[] = "MakeSQL ... (5) Employee_Item 출근 시각 오류 ... EI_ID ";

// A clock time as "hh:nn"; nothing for a null or empty value. A value that is
// no time is written as its text, so that one bad entry does not hold back
// every later one.
std::string ClockTime(const Value& value, const Value& entryId, const std::string& runLogPath) {
  if (value.Text().empty()) return "";
  try {
    return DateOf(value).Format("hh:nn");
  } catch (const Error&) {
    MsgFile(kUnreadableTime + std::to_string(ToLng(entryId)) + " '" + value.Text() + "'",
            runLogPath);
    return value.Text();
  }
}

// The statement numbers that its error reports give (Erl).
constexpr int kBuildQuery = 1, kOpenData = 3, kOpenEntries = 4, kVisitEntries = 5,
              kWriteRemoval = 6, kWriteEntry = 7, kMarkEntry = 8, kOpenDeleted = 9,
              kVisitDeleted = 10, kRemoveDeleted = 11, kConsumeDeleted = 12, kSetMarks = 13,
              kLogLine = 14;

class EmployeeItemExport final : public RowExport {
 public:
  EmployeeItemExport(const ExportSettings& run, ScriptRun& scriptRun)
      : RowExport(
            run, scriptRun, "MakeSQL_EmployeeItem", run.DataDbPath,
            {kBuildQuery, kOpenData, kOpenEntries, kBuildQuery, kVisitDeleted, kSetMarks, kLogLine},
            "MakeSQL ... (5) Employee_Item") {}

 private:
  std::string SourceQuery() const override;
  void OpenMoreRows() override;
  void CloseMoreRows() override { CloseQuietly(deleted_); }
  void WritePeriodRemovals() override;
  void VisitSources() override;
  void ExportRow() override;
  std::string EntryRemoval(const Value& entryId) const;
  std::string EntryInsert() const;
  void RemoveDeletedEntry();

  std::unique_ptr<Recordset> deleted_;
};

void EmployeeItemExport::OpenMoreRows() {
  step_ = kOpenDeleted;
  deleted_ = OpenRows(db_.get(), "employee_item_deleted", dbOpenTable);
}

void EmployeeItemExport::WritePeriodRemovals() {
  scriptRun_.script.Write(PeriodRemoval(run_, "EmployeeItemTB", "EI"));
}

// The removals of deleted entries go first: an entry deleted and a new one
// under its number must leave the new one at the head office.
void EmployeeItemExport::VisitSources() {
  VisitSource(scriptRun_, *deleted_, [this] { RemoveDeletedEntry(); });
  step_ = kVisitEntries;
  VisitSource(scriptRun_, *rows_, [this] { ExportRowOrHoldBack(); });
}

std::string EmployeeItemExport::SourceQuery() const {
  const std::string rows =
      run_.ResendPeriod ? PeriodRows(run_) : " Where ( c_upload = 0 or c_upload is null ) ";
  return "SELECT * From Employee_Item " + rows +
         "   And (is_serving = 0 or is_serving is null) "
         "   And e_id > 0"
         " Order By ei_id";
}

void EmployeeItemExport::ExportRow() {
  step_ = kWriteRemoval;
  marks_->BeginRow(*rows_, "Employee_Item", kChangeColumns);
  if (!run_.ResendPeriod && ToBool(rows_->Field("cc_upload"))) {
    scriptRun_.script.Write(EntryRemoval(rows_->Field("EI_ID")));
  }
  step_ = kWriteEntry;
  scriptRun_.script.Write(EntryInsert());
  scriptRun_.tally.Touch(rows_->Field("rDate"));
  step_ = kMarkEntry;
  marks_->Mark(*rows_, "Employee_Item", {{"c_upload", kUploaded}, {"cc_upload", 0}});
  marks_->EndRow();
}

std::string EmployeeItemExport::EntryRemoval(const Value& entryId) const {
  return "Delete From EmployeeItemTB WHERE EI_ID  =" + std::to_string(ToLng(entryId)) +
         " And EI_GROUP ='" + SqlStr(run_.Group) + "' And EI_SANGHO ='" + SqlStr(run_.Sangho) +
         "';";
}

std::string EmployeeItemExport::EntryInsert() const {
  const Recordset& entry = *rows_;
  InsertStatement insert("EmployeeItemTB", " )", " Values (");
  insert.Text("EI_GROUP", run_.Group);
  insert.Text("EI_SANGHO", run_.Sangho);
  insert.Text("EI_CHAIRMAN", run_.Chairman);
  insert.Number("EI_ID", ToLng(entry.Field("EI_ID")));
  insert.Number("E_ID", ToLng(entry.Field("e_id")));
  insert.Text("EI_TIME_IN", ClockTime(entry.Field("time_in"), entry.Field("EI_ID"), run_.LogPath));
  insert.Text("EI_TIME_OUT", entry.Field("time_out"));
  insert.Text("EI_ETC", entry.Field("etc"));
  insert.Text("EI_TIME_MODIFIED", entry.Field("time_modified"));
  insert.Text("EI_RDATE", entry.Field("rDate"));
  return insert.Statement();
}

// The removal is followed by an empty line in the script.
void EmployeeItemExport::RemoveDeletedEntry() {
  step_ = kRemoveDeleted;
  static constexpr std::string_view kNumber[] = {"EI_ID"};
  marks_->BeginRow(*deleted_, "employee_item_deleted", kNumber);
  scriptRun_.script.Write(EntryRemoval(deleted_->Field("EI_ID")) + "\r\n");
  step_ = kConsumeDeleted;
  marks_->Remove(*deleted_, "employee_item_deleted");
  marks_->EndRow();
}

}  // namespace

bool MakeSQL_EmployeeItem(const ExportSettings& run, ScriptRun& scriptRun) {
  return EmployeeItemExport(run, scriptRun).Run();
}

}  // namespace ferrix
