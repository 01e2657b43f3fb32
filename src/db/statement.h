// Statements run on a database by its own writers: a statement prepared once
// and run with other values, and a savepoint. The engine stays behind these
// and Database, so that another engine needs only this folder changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/engine.h"
#include "db/jet.h"
#include "db/value.h"

namespace ferrix {

// Raises ferrix::Error with the engine's code and message.
class PreparedStatement {
 public:
  PreparedStatement(Database& database, const std::string& sql);

  void Bind(int index, const Value& value);  // the first ? is 1
  // True on a row, false when the statement is done.
  bool Step();
  // The current row's columns as stored: no text is read as a date.
  std::vector<Value> Row() const;
  // Ready to run again; the bound values stay.
  void Reset();
  // The rows the last write of the database changed, inserted or deleted.
  int64_t RowsChanged() const;

  // Reset, the values bound from 1, then stepped to its end: the rows it
  // changed.
  int64_t Run(const std::vector<Value>& values);

 private:
  engine::Statement statement_;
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
