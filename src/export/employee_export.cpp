// Attendance entries of data.mdb into EmployeeItemTB, with the server copies
// of changed and deleted entries removed.
#include <optional>

#include "app/run_context.h"
#include "db/convert.h"
#include "export/export.h"
#include "export/mark_batch.h"
#include "export/script_procedure.h"
#include "export/script_run.h"
#include "export/upload_script.h"
#include "log/log.h"

namespace ferrix {
namespace {

// The run-log line of an entry whose clock-in time is no time; it goes out
// as it is stored.
constexpr char kUnreadableTime[] = "MakeSQL ... (5) Employee_Item 출근 시각 오류 ... EI_ID ";

// A clock time as "hh:nn"; nothing for a null or empty value. A value that is
// no time is written as its text, so that one bad entry does not hold back
// every later one.
std::string ClockTime(const Value& value, const Value& entryId) {
  if (value.Text().empty()) return "";
  try {
    return DateOf(value).Format("hh:nn");
  } catch (const Error&) {
    MsgFile(kUnreadableTime + std::to_string(ToLng(entryId)) + " '" + value.Text() + "'",
            Ctx().LogPath);
    return value.Text();
  }
}

class EmployeeItemExport {
 public:
  bool Run();

 private:
  void Export();
  std::string SourceQuery() const;
  void ExportEntry();
  std::string EntryRemoval(const Value& entryId) const;
  std::string EntryInsert() const;
  void RemoveDeletedEntry();
  void CleanUp();

  const RunContext& ctx_ = Ctx();
  int step_ = 0;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Recordset> entries_;
  std::unique_ptr<Recordset> deleted_;
  std::optional<MarkBatch> marks_;
};

bool EmployeeItemExport::Run() {
  const bool done = RunTrapped("MakeSQL_EmployeeItem", step_, [this] { Export(); });
  CleanUp();
  return done;
}

// The removals of deleted entries go first: an entry deleted and a new one
// under its number must leave the new one at the head office.
void EmployeeItemExport::Export() {
  step_ = 1;
  const std::string query = SourceQuery();
  step_ = 3;
  JetOpenDB(db_, ctx_.DataDbPath);
  step_ = 4;
  entries_ = OpenRows(db_.get(), query);
  step_ = 9;
  deleted_ = OpenRows(db_.get(), "employee_item_deleted", dbOpenTable);
  marks_.emplace(*db_, ctx_.ResendPeriod ? MarkScope::Whole : MarkScope::Rows);
  step_ = 1;
  if (ctx_.ResendPeriod) Script().Write(PeriodRemoval("EmployeeItemTB", "EI"));
  step_ = 10;
  VisitSource(*deleted_, [this] { RemoveDeletedEntry(); });
  step_ = 5;
  VisitSource(*entries_, [this] { ExportEntry(); });
  step_ = 13;
  marks_->Finish();
  step_ = 14;
  MsgFile("MakeSQL ... (5) Employee_Item", ctx_.LogPath);
}

std::string EmployeeItemExport::SourceQuery() const {
  const std::string rows =
      ctx_.ResendPeriod ? PeriodRows() : " Where ( c_upload = 0 or c_upload is null ) ";
  return "SELECT * From Employee_Item " + rows +
         "   And (is_serving = 0 or is_serving is null) "
         "   And e_id > 0"
         " Order By ei_id";
}

void EmployeeItemExport::ExportEntry() {
  step_ = 6;
  marks_->BeginRow(*entries_, "Employee_Item", kChangeColumns);
  if (!ctx_.ResendPeriod && ToBool(entries_->Field("cc_upload"))) {
    Script().Write(EntryRemoval(entries_->Field("EI_ID")));
  }
  step_ = 7;
  Script().Write(EntryInsert());
  ThisRun().Touch(entries_->Field("rDate"));
  step_ = 8;
  marks_->Mark(*entries_, "Employee_Item", {{"c_upload", kUploaded}, {"cc_upload", 0}});
  marks_->EndRow();
}

std::string EmployeeItemExport::EntryRemoval(const Value& entryId) const {
  return "Delete From EmployeeItemTB WHERE EI_ID  =" + std::to_string(ToLng(entryId)) +
         " And EI_GROUP ='" + SqlStr(ctx_.Group) + "' And EI_SANGHO ='" + SqlStr(ctx_.Sangho) +
         "';";
}

std::string EmployeeItemExport::EntryInsert() const {
  const Recordset& entry = *entries_;
  InsertStatement insert("EmployeeItemTB", " )", " Values (");
  insert.Text("EI_GROUP", ctx_.Group);
  insert.Text("EI_SANGHO", ctx_.Sangho);
  insert.Text("EI_CHAIRMAN", ctx_.Chairman);
  insert.Number("EI_ID", ToLng(entry.Field("EI_ID")));
  insert.Number("E_ID", ToLng(entry.Field("e_id")));
  insert.Text("EI_TIME_IN", ClockTime(entry.Field("time_in"), entry.Field("EI_ID")));
  insert.Text("EI_TIME_OUT", entry.Field("time_out"));
  insert.Text("EI_ETC", entry.Field("etc"));
  insert.Text("EI_TIME_MODIFIED", entry.Field("time_modified"));
  insert.Text("EI_RDATE", entry.Field("rDate"));
  return insert.Statement();
}

// The removal is followed by an empty line in the script.
void EmployeeItemExport::RemoveDeletedEntry() {
  step_ = 11;
  static constexpr std::string_view kNumber[] = {"EI_ID"};
  marks_->BeginRow(*deleted_, "employee_item_deleted", kNumber);
  Script().Write(EntryRemoval(deleted_->Field("EI_ID")) + "\r\n");
  step_ = 12;
  marks_->Remove(*deleted_, "employee_item_deleted");
  marks_->EndRow();
}

void EmployeeItemExport::CleanUp() {
  marks_.reset();
  CloseQuietly(deleted_);
  CloseQuietly(entries_);
  CloseQuietly(db_);
}

}  // namespace

bool MakeSQL_EmployeeItem() {
  return EmployeeItemExport().Run();
}

}  // namespace ferrix
