// The skeleton of the exporters that send the rows of one source (sales, card
// payments, customer sales, attendance entries): open the database and the
// source, collect the marks in a MarkBatch, visit the rows, set the marks,
// write the run-log line. An error ends the export with its report, and the
// handles are closed whatever happened. Each exporter brings its query and
// its statements.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "db/jet.h"
#include "export/export.h"
#include "export/mark_batch.h"
#include "export/script_run.h"

namespace ferrix {

class RowExport {
 public:
  // The statement numbers that the error report gives for each stage.
  struct Steps {
    int query;
    int openDatabase;
    int openRows;
    int periodRemoval;
    int visit;
    int finish;
    int logLine;
  };

  // False when an error ended the export.
  bool Run();

 protected:
  RowExport(const ExportSettings& run, ScriptRun& scriptRun, std::string procedure,
            std::string databasePath, const Steps& steps, std::string logLine);
  virtual ~RowExport() = default;
  RowExport(const RowExport&) = delete;
  RowExport& operator=(const RowExport&) = delete;

  virtual std::string SourceQuery() const = 0;
  // Recordsets besides the source, opened before the marks are collected.
  virtual void OpenMoreRows() {}
  virtual void CloseMoreRows() {}
  // A resend's removals of the period at the head office. They go out only
  // with the rows that replace them: written once the source is open, and
  // taken back with them when the export fails.
  virtual void WritePeriodRemovals() = 0;
  // VisitSource over the source rows, ExportRowOrHoldBack for each.
  virtual void VisitSources();
  virtual void ExportRow() = 0;
  // ExportRow, unless the row is too long for the head office (a statement
  // longer than the statement limit, or a value too long to be read): then
  // none of its statements is sent and it stays unmarked, named in an error
  // report, and the export goes on. In a resend, which stands only whole, it
  // ends the export.
  void ExportRowOrHoldBack();
  // Opens a database of the shop with the run's value limit.
  bool OpenDatabase(std::unique_ptr<Database>& database, const std::string& path) const;

  const ExportSettings& run_;
  ScriptRun& scriptRun_;
  int step_ = 0;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Recordset> rows_;
  std::optional<MarkBatch> marks_;

 private:
  void Export();
  void CleanUp();

  std::string procedure_;
  std::string databasePath_;
  Steps steps_;
  std::string logLine_;
};

}  // namespace ferrix
