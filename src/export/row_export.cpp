/*
 * Takes one exporter through its stages: open the source, visit its rows, set their marks, write
 * the log line. step_ is set ahead of each stage, so an error report gives the stage that failed.
 * MarkBatch pairs the rows' statements with their marks.
 */
#include "export/row_export.h"

#include <utility>

#include "export/script_procedure.h"
#include "export/source_rows.h"
#include "log/log.h"

namespace ferrix {

RowExport::RowExport(const ExportSettings& run, ScriptRun& scriptRun, std::string procedure,
                     std::string databasePath, const Steps& steps, std::string logLine)
    : run_(run),
      scriptRun_(scriptRun),
      procedure_(std::move(procedure)),
      databasePath_(std::move(databasePath)),
      steps_(steps),
      logLine_(std::move(logLine)) {}

bool RowExport::Run() {
  const bool done = RunTrapped(scriptRun_, run_.LogPath, procedure_, step_, [this] { Export(); });
  CleanUp();
  return done;
}

void RowExport::Export() {
  step_ = steps_.query;
  const std::string query = SourceQuery();
  step_ = steps_.openDatabase;
  OpenDatabase(db_, databasePath_);
  step_ = steps_.openRows;
  rows_ = OpenRows(db_.get(), query);
  OpenMoreRows();
  // Created before the first statement, period removals included: it notes the script's length now
  // as the point a failed batch is cut back to.
  marks_.emplace(*db_, scriptRun_.script, run_.ResendPeriod ? MarkScope::Whole : MarkScope::Rows,
                 run_.MarkJournalPath, run_.LogPath);
  step_ = steps_.periodRemoval;
  if (run_.ResendPeriod) WritePeriodRemovals();
  step_ = steps_.visit;
  VisitSources();
  step_ = steps_.finish;
  marks_->Finish();
  step_ = steps_.logLine;
  MsgFile(logLine_, run_.LogPath);
}

void RowExport::VisitSources() {
  VisitSource(scriptRun_, *rows_, [this] { ExportRowOrHoldBack(); });
}

void RowExport::ExportRowOrHoldBack() {
  try {
    ExportRow();
  } catch (const Error& e) {
    // EndRow closes the row before it commits, so an error from the commit is not taken for one of
    // the row's own and passes on.
    if (e.code() != kValueTooLong || !marks_->RowOpen()) throw;
    const Error refusal(e.code(), marks_->RowName() + " not sent: " + e.what());
    if (run_.ResendPeriod) throw refusal;  // its marks and lines stand only whole
    marks_->DropRow();
    ReportScriptFailure(scriptRun_, run_.LogPath, procedure_,
                        {step_, refusal.code(), refusal.what()});
  }
}

bool RowExport::OpenDatabase(std::unique_ptr<Database>& database, const std::string& path) const {
  if (!JetOpenDB(database, path, run_.LogPath)) return false;
  database->SetValueLimit(LongestValueFor(run_.MaxStatementBytes));
  return true;
}

void RowExport::CleanUp() {
  // The marks go first: after a failed export their destructor may still commit earlier rows
  // through db_.
  marks_.reset();
  CloseMoreRows();
  CloseQuietly(rows_);
  CloseQuietly(db_);
}

}  // namespace ferrix
