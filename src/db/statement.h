// Statements run on a database by its own writers: a statement prepared once
// and run with other values, and a savepoint. The engines stay behind these
// and Database, so that the writers read the same with either backend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/jet.h"
#include "db/value.h"

namespace ferrix {

// A prepared statement of one backend (Database::Prepare).
class StatementCursor {
 public:
  virtual ~StatementCursor() = default;
  virtual void Bind(int index, const Value& value) = 0;
  virtual bool Step() = 0;
  virtual std::vector<Value> Row() const = 0;
  virtual void Reset() = 0;
  virtual int64_t RowsChanged() const = 0;
};

// Raises ferrix::Error with the engine's code and message. The text is in the
// engine's dialect: names quoted by Database::QuoteName, no Jet literals.
class PreparedStatement {
 public:
  PreparedStatement(Database& database, const std::string& sql);

  void Bind(int index, const Value& value) { cursor_->Bind(index, value); }  // the first ? is 1
  // True on a row, false when the statement is done.
  bool Step() { return cursor_->Step(); }
  // The current row's columns as stored: dates as the file keeps them, so
  // that a comparison with them again is exact.
  std::vector<Value> Row() const { return cursor_->Row(); }
  // Ready to run again; the bound values stay.
  void Reset() { cursor_->Reset(); }
  // The rows the statement's last run changed, inserted or deleted.
  int64_t RowsChanged() const { return cursor_->RowsChanged(); }

  // Reset, the values bound from 1, then stepped to its end: the rows it
  // changed.
  int64_t Run(const std::vector<Value>& values);

 private:
  std::unique_ptr<StatementCursor> cursor_;
};

// A savepoint inside the database's transaction: what runs while it is held
// is kept by Release or undone by RollBack. One that goes while still held is
// rolled back, errors ignored, unless the transaction has already ended.
class Savepoint {
 public:
  Savepoint(Database& database, std::string name);
  ~Savepoint();
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;

  void Release();
  // Undoes what ran since it was taken, and releases it.
  void RollBack();

 private:
  Database& database_;
  std::string name_;
  bool held_ = true;
};

}  // namespace ferrix
