// Marks exported rows without holding a write lock while rows are read. The
// marks of a batch are collected while its rows are visited and their
// statements written; once the upload script holding those statements has
// been synced, they are set in one short transaction. So no committed mark
// can miss its statements, even across a power cut, and the point-of-sale
// program is locked out only for the moment the marks take. Statements whose
// marks did not stand are cut from the script again: a refused mark or commit,
// or a row the till changed after it was read, never leaves a row in the
// script that the next run sends once more. From before the first of a
// batch's lines reaches the file until its marks commit, the batch is
// journaled, so that a run cut short in between is settled by the next one
// (export/mark_journal.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/jet.h"
#include "db/statement.h"
#include "db/value.h"
#include "export/read_span.h"
#include "export/upload_script.h"
#include "log/log.h"

namespace ferrix {

// A batch is set after this many rows or this much time, whichever comes
// first.
constexpr int kMarkBatchRows = 500;
constexpr uint32_t kMarkBatchMilliseconds = 1000;

// c_upload of a row that has been exported (Jet's true).
constexpr int kUploaded = -1;

// The columns of a row that the point-of-sale program changes whenever it
// changes the row: a row is marked only while they still hold what was read
// before its statements were built.
inline constexpr std::string_view kChangeColumns[] = {"time_modified", "c_upload", "cc_upload"};

struct FieldValue {
  std::string_view field;
  Value value;
};

// Whole: the export's statements stand only together (a resend, whose period
// removal must never reach the head office without the rows after it). Its
// marks are all set at its end, and a failure anywhere cuts all of its
// statements from the script. Rows: each row stands alone; a failure cuts the
// failing row and the rows after it.
enum class MarkScope { Rows, Whole };

class MarkBatch {
 public:
  // Call before the export writes its first statement into script. The
  // batch waits in the journal at journalPath until its marks commit; rows
  // held back because the till changed them are named in the run log at
  // runLogPath.
  MarkBatch(Database& database, UploadScript& script, MarkScope scope, std::string journalPath,
            std::string runLogPath);
  // An export that did not reach Finish failed: the statements of the rows
  // that cannot be marked are cut from the script; with MarkScope::Rows the
  // rows before them are still marked. Errors are ignored.
  ~MarkBatch();
  MarkBatch(const MarkBatch&) = delete;
  MarkBatch& operator=(const MarkBatch&) = delete;

  // Before any field of a source row is read: its statements begin here, and
  // unchanged (columns of table) are read now, so that the row's mark is set
  // only if they still hold these values. The row's reads share the read
  // transaction of its span of rows, so its statements and the unchanged
  // values come from one state of the file.
  void BeginRow(const Recordset& row, std::string_view table,
                std::span<const std::string_view> unchanged = {});
  // After a row's statements were written: the mark to set (a row of the
  // source or one nested in it).
  void Mark(const Recordset& row, std::string_view table, std::initializer_list<FieldValue> fields);
  // The same for a local row the export consumes: it is deleted.
  void Remove(const Recordset& row, std::string_view table);
  // After the source row is done: a full or old batch is set.
  void EndRow();
  // Instead of EndRow, in a batch of MarkScope::Rows, for a row that is not
  // to be sent: its statements are cut from the script and its marks
  // dropped, so it stays for a later run, and the export goes on.
  void DropRow();
  bool RowOpen() const { return rowOpen_; }
  // The open row as the run log names it: table + " " + its key's name.
  std::string RowName() const;
  // At the end of the export: syncs the script and sets the marks still open.
  // Raises ferrix::Error.
  void Finish();

 private:
  struct PendingMark {
    std::string sql;  // UPDATE or DELETE by the row's key, unchanged columns compared
    std::vector<Value> values;
    size_t row;          // number of the source row in the batch
    bool guarded;        // compares the unchanged columns: 0 rows changed is a refusal
    std::string target;  // table and key, for the run log
  };
  struct RowStart {
    int64_t scriptLength;
    size_t firstMark;
  };

  void Collect(const Recordset& row, std::string_view table, std::string sql,
               std::vector<Value> values);
  void Commit();
  void Journal();
  void JournalUnfinishedLines();
  void ClearJournal();
  size_t SetMarks(std::optional<Error>& refusal);
  void CutRowsFrom(size_t row);
  void CutOpenRow();  // its statements and marks
  void CommitTransaction();
  void Abandon();
  PreparedStatement& Prepared(const std::string& sql);

  Database& database_;
  UploadScript& script_;
  MarkScope scope_;
  std::string journalPath_;
  std::string runLogPath_;
  bool journaled_ = false;  // the journal holds this batch
  int64_t batchStart_;      // script length after the last committed batch
  std::vector<RowStart> rows_;
  std::vector<PendingMark> marks_;
  uint32_t openedAt_ = 0;
  // Read by BeginRow: the row they belong to, and its unchanged values.
  std::string guardTable_;
  std::optional<RowKey> guardKey_;
  std::string guardCondition_;
  std::vector<Value> guardValues_;
  bool rowGone_ = false;  // deleted before it was read
  bool rowOpen_ = false;  // between BeginRow and EndRow
  std::string rowTable_;  // of the open row
  RowKey rowKey_;
  ReadSpan span_;  // the read transaction of the current span of rows
  std::map<std::string, PreparedStatement> statements_;
  bool finished_ = false;
};

}  // namespace ferrix
