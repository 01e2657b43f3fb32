/*
 * Moves a position through rows that subclasses supply, checking first that the set is open, and
 * turns a row's pending edits into an UPDATE's assignments.
 */
#include "db/recordset_base.h"

namespace ferrix {

using engine::Raise;

int64_t RecordsetBase::RecordCount() const {
  CheckOpen();
  return count_;
}

bool RecordsetBase::Eof() const {
  CheckOpen();
  return position_ >= Rows();
}

void RecordsetBase::MoveFirst() {
  RequireRows();
  SetPosition(0);
}

void RecordsetBase::MoveLast() {
  RequireRows();
  // RequireRows has ruled out zero rows, so the unsigned subtraction cannot wrap.
  SetPosition(Rows() - 1);
}

void RecordsetBase::MoveNext() {
  CheckCurrent();
  SetPosition(position_ + 1);
}

const Value& RecordsetBase::Field(std::string_view name) const {
  const size_t column = ColumnIndex(name);
  CheckCurrent();
  return CurrentRow()[column];
}

void RecordsetBase::CheckOpen() const {
  if (closed_) Raise(engine::kObjectInvalid);
  CheckConnection();
}

void RecordsetBase::RequireRows() const {
  CheckOpen();
  if (Rows() == 0) Raise(kNoCurrentRecord);
}

void RecordsetBase::SetPosition(size_t position) {
  position_ = position;
  // A forward-only set may grow Rows() here: at position 1 after one visited row, Eof holds unless
  // this step reads a second.
  OnMove();
}

void RowEdit::Require() const {
  if (!editing_) Raise(engine::kUpdateWithoutEdit);
}

void RowEdit::Set(const std::string& column, const Value& value) {
  Require();
  changes_[column] = value;
}

std::string RowEdit::End(const NameQuoter& quote, std::vector<Value>& values) {
  Require();
  editing_ = false;
  std::string assignments;
  // One pass over the sorted map keeps each ? in step with its value: b=2, a=1 gives "a = ?, b =
  // ?" with 1, 2.
  for (const auto& [column, value] : changes_) {
    assignments += (assignments.empty() ? "" : ", ") + quote(column) + " = ?";
    values.push_back(value);
  }
  return assignments;
}

}  // namespace ferrix
