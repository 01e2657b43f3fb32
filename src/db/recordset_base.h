// What the recordsets of both backends share: moving from row to row, fields
// by name and the closed state. Each kind supplies its rows, and its backend
// says whether the connection is still open.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/column_layout.h"
#include "db/jet.h"
#include "db/jet_errors.h"
#include "db/sql_text.h"

namespace ferrix {

class RecordsetBase : public Recordset {
 public:
  RecordsetBase(SharedLayout layout, size_t rows)
      : layout_(std::move(layout)), count_(static_cast<int64_t>(rows)) {}

  int64_t RecordCount() const override;
  bool Eof() const override;
  void MoveFirst() override;
  void MoveLast() override;
  void MoveNext() override;
  const Value& Field(std::string_view name) const override;

  void Edit() override { engine::Raise(engine::kReadOnly); }
  void SetField(std::string_view, const Value&) override { engine::Raise(engine::kReadOnly); }
  void Update() override { engine::Raise(engine::kReadOnly); }
  void Delete() override { engine::Raise(engine::kReadOnly); }
  RowKey Bookmark() const override { engine::Raise(engine::kReadOnly); }
  void Close() override { closed_ = true; }

 protected:
  size_t position() const { return position_; }
  // Raises kObjectInvalid once the recordset or its connection is closed.
  void CheckOpen() const;
  void CheckCurrent() const {
    if (Eof()) engine::Raise(kNoCurrentRecord);
  }
  size_t ColumnIndex(std::string_view name) const {
    CheckOpen();
    return layout_->Index(name);
  }
  const ColumnLayout& layout() const { return *layout_; }
  void CountDeletedRow() { --count_; }

  // Raises kObjectInvalid when the connection is closed.
  virtual void CheckConnection() const = 0;
  // Rows of the set as opened, deleted ones included.
  virtual size_t Rows() const = 0;
  virtual const std::vector<Value>& CurrentRow() const = 0;
  virtual void OnMove() {}

 private:
  void RequireRows() const;
  void SetPosition(size_t position);

  SharedLayout layout_;
  int64_t count_;
  size_t position_ = 0;
  bool closed_ = false;
};

// The changes of the row being edited (Edit, SetField, Update), by the
// table's column names.
class RowEdit {
 public:
  void Begin() {
    editing_ = true;
    changes_.clear();
  }
  // Raises 3020 outside an edit.
  void Require() const;
  void Set(const std::string& column, const Value& value);
  // Ends the edit: "a = ?, b = ?" for the changes, their values added to
  // values, or empty for none. Raises 3020 when no edit was begun.
  std::string End(const NameQuoter& quote, std::vector<Value>& values);
  void Drop() { editing_ = false; }
  const std::map<std::string, Value>& changes() const { return changes_; }

 private:
  bool editing_ = false;
  std::map<std::string, Value> changes_;
};

// Views, joins and aggregates: the rows are read at opening and kept.
class StoredRows : public RecordsetBase {
 public:
  StoredRows(SharedLayout layout, std::vector<std::vector<Value>> rows)
      : RecordsetBase(std::move(layout), rows.size()), rows_(std::move(rows)) {}

 private:
  size_t Rows() const override { return rows_.size(); }
  const std::vector<Value>& CurrentRow() const override { return rows_[position()]; }

  std::vector<std::vector<Value>> rows_;
};

}  // namespace ferrix
