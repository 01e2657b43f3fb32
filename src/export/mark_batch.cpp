#include "export/mark_batch.h"

#include <optional>
#include <utility>

#include "db/sql_text.h"
#include "db/statement.h"
#include "export/mark_journal.h"
#include "log/log.h"
#include "sysutil/clock.h"

namespace ferrix {

MarkBatch::MarkBatch(Database& database, UploadScript& script, MarkScope scope,
                     std::string journalPath, std::string runLogPath)
    : database_(database),
      script_(script),
      scope_(scope),
      journalPath_(std::move(journalPath)),
      runLogPath_(std::move(runLogPath)),
      batchStart_(script_.Length()),
      span_(database) {
  script_.SetWriteOutGuard([this] { JournalUnfinishedLines(); });
}

MarkBatch::~MarkBatch() {
  if (!finished_) Abandon();
  script_.SetWriteOutGuard(nullptr);
}

void MarkBatch::BeginRow(const Recordset& row, std::string_view table,
                         std::span<const std::string_view> unchanged) {
  if (rows_.empty()) openedAt_ = TickCount();
  rows_.push_back({script_.Length(), marks_.size()});
  rowOpen_ = true;
  rowTable_ = table;
  rowKey_ = row.Bookmark();
  span_.BeginRow();
  guardKey_.reset();
  if (unchanged.empty()) return;
  std::string select;
  for (std::string_view column : unchanged) {
    select += (select.empty() ? "" : ", ") + database_.QuoteName(column);
  }
  PreparedStatement& read = Prepared("SELECT " + select + " FROM " + database_.QuoteName(table) +
                                     " WHERE " + rowKey_.condition);
  guardTable_ = table;
  guardKey_ = rowKey_;
  read.Reset();
  for (size_t i = 0; i < rowKey_.values.size(); ++i) {
    read.Bind(static_cast<int>(i + 1), rowKey_.values[i]);
  }
  const bool found = read.Step();
  // Read as stored, so that comparing them again is exact.
  const std::vector<Value> values = found ? read.Row() : std::vector<Value>{};
  rowGone_ = !found;
  read.Reset();
  guardValues_.clear();
  if (found) {
    const NameQuoter quote = [this](std::string_view name) { return database_.QuoteName(name); };
    guardCondition_ = " AND " + ColumnsEqual(unchanged, quote, values, guardValues_);
  }
}

void MarkBatch::Mark(const Recordset& row, std::string_view table,
                     std::initializer_list<FieldValue> fields) {
  std::string set;
  std::vector<Value> values;
  for (const FieldValue& f : fields) {
    set += (set.empty() ? "" : ", ") + database_.QuoteName(f.field) + " = ?";
    values.push_back(f.value);
  }
  Collect(row, table, "UPDATE " + database_.QuoteName(table) + " SET " + set, std::move(values));
}

void MarkBatch::Remove(const Recordset& row, std::string_view table) {
  Collect(row, table, "DELETE FROM " + database_.QuoteName(table), {});
}

void MarkBatch::Collect(const Recordset& row, std::string_view table, std::string sql,
                        std::vector<Value> values) {
  const RowKey key = row.Bookmark();
  sql += " WHERE " + key.condition;
  values.insert(values.end(), key.values.begin(), key.values.end());
  const bool guarded = guardKey_ && key == *guardKey_ && table == guardTable_;
  if (guarded) {
    if (rowGone_) return;
    sql += guardCondition_;
    values.insert(values.end(), guardValues_.begin(), guardValues_.end());
  }
  marks_.push_back({std::move(sql), std::move(values), rows_.size() - 1, guarded,
                    std::string(table) + " " + key.name});
}

void MarkBatch::EndRow() {
  rowOpen_ = false;
  span_.EndRow();
  if (scope_ == MarkScope::Whole) return;
  const bool full = rows_.size() >= static_cast<size_t>(kMarkBatchRows);
  if (full || static_cast<uint32_t>(TickCount() - openedAt_) >= kMarkBatchMilliseconds) Commit();
}

void MarkBatch::DropRow() {
  CutOpenRow();
  span_.EndRow();
}

std::string MarkBatch::RowName() const {
  return rowTable_ + " " + rowKey_.name;
}

void MarkBatch::CutOpenRow() {
  script_.TruncateTo(rows_.back().scriptLength);
  marks_.resize(rows_.back().firstMark);
  rows_.pop_back();
  rowOpen_ = false;
}

void MarkBatch::Finish() {
  Commit();
  finished_ = true;
}

// A row whose mark is refused ends the batch: the rows before it are marked,
// its statements and those of the rows after it are cut from the script, and
// the export stops. A row the till changed after it was read is refused the
// same way, but the export goes on: the row and those cut with it stay for
// the next run. A transaction that cannot begin or commit cuts the whole
// batch; so does any refusal in a batch that stands only whole.
void MarkBatch::Commit() {
  span_.End();
  if (!marks_.empty()) Journal();
  script_.Sync();
  std::optional<Error> refusal;
  if (!marks_.empty()) {
    try {
      database_.BeginTrans();
      const size_t marked = SetMarks(refusal);
      if (refusal && scope_ == MarkScope::Whole) throw *refusal;
      if (marked < rows_.size()) CutRowsFrom(marked);
      CommitTransaction();
    } catch (...) {
      try {
        database_.Rollback();
      } catch (...) {
      }
      rows_.clear();
      marks_.clear();
      script_.TruncateTo(batchStart_);
      ClearJournal();
      throw;
    }
  }
  ClearJournal();
  rows_.clear();
  marks_.clear();
  batchStart_ = script_.Length();
  if (refusal && refusal->code() == kWriteConflict) {
    MsgFile("MakeSQL ... 바뀐 행 보류 ... " + std::string(refusal->what()), runLogPath_);
  } else if (refusal) {
    throw *refusal;
  }
}

// Until the marks commit, the journal tells a later run how to finish them.
void MarkBatch::Journal() {
  JournaledBatch batch{database_.FileName(), script_.Path(), batchStart_, script_.Length(), {}};
  for (const PendingMark& mark : marks_) batch.marks.push_back({mark.sql, mark.values});
  JournalBatch(journalPath_, batch);
  journaled_ = true;
}

// Lines of the batch are about to reach the file before its marks are due: a
// run cut short from here on must find them to cut back.
void MarkBatch::JournalUnfinishedLines() {
  if (journaled_) return;
  JournalBatch(journalPath_,
               {database_.FileName(), script_.Path(), batchStart_, kLinesUnfinished, {}});
  journaled_ = true;
}

void MarkBatch::ClearJournal() {
  if (!journaled_) return;
  ClearBatchJournal(journalPath_);
  journaled_ = false;
}

// Inside the marks' transaction, before it commits. The journal is rewritten
// after the cut: if the commit outlives the run, the next run must keep the
// marks of the rows before the cut, not cut them back too.
void MarkBatch::CutRowsFrom(size_t row) {
  script_.TruncateTo(rows_[row].scriptLength);
  marks_.resize(rows_[row].firstMark);
  rows_.resize(row);
  Journal();
}

// Each row's marks stand together: a savepoint for a row with several (one
// statement stands or fails by itself).
size_t MarkBatch::SetMarks(std::optional<Error>& refusal) {
  size_t next = 0;
  for (size_t row = 0; row < rows_.size(); ++row) {
    size_t end = next;
    while (end < marks_.size() && marks_[end].row == row) ++end;
    std::optional<Savepoint> rowMarks;
    if (end - next > 1) rowMarks.emplace(database_, "mark_row");
    try {
      for (; next < end; ++next) {
        const PendingMark& mark = marks_[next];
        if (Prepared(mark.sql).Run(mark.values) == 0 && mark.guarded) {
          throw Error(kWriteConflict, mark.target);
        }
      }
    } catch (const Error& e) {
      // A failure that ended the transaction takes the whole batch with it.
      if (!database_.InTransaction()) throw;
      if (rowMarks) rowMarks->RollBack();
      refusal = e;
      return row;
    }
    if (rowMarks) rowMarks->Release();
  }
  return rows_.size();
}

// A reader of the point-of-sale program may hold the commit off: it is tried
// twice, each time waiting as long as the engine waits for a lock.
void MarkBatch::CommitTransaction() {
  try {
    database_.CommitTrans();
  } catch (const Error&) {
    database_.CommitTrans();
  }
}

// The failed row goes; the rows before it are marked when their statements
// can be kept, otherwise the whole batch is cut.
void MarkBatch::Abandon() {
  try {
    if (scope_ == MarkScope::Whole) {
      script_.TruncateTo(batchStart_);
      ClearJournal();
      span_.End();
      return;
    }
    if (rowOpen_) CutOpenRow();
    Commit();
  } catch (...) {
    try {
      script_.TruncateTo(batchStart_);
      ClearJournal();
    } catch (...) {
      // The journal stays and the next run cuts the lines back.
    }
  }
}

PreparedStatement& MarkBatch::Prepared(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    found = statements_.try_emplace(sql, database_, sql).first;
  }
  return found->second;
}

}  // namespace ferrix
