/*
 * Passes statements and savepoints on to the backend's own objects, with held_ tracking whether a
 * savepoint still has to be undone when its scope ends.
 */
#include "db/statement.h"

#include <utility>

namespace ferrix {

PreparedStatement::PreparedStatement(Database& database, const std::string& sql)
    : cursor_(database.Prepare(sql)) {}

int64_t PreparedStatement::Run(const std::vector<Value>& values) {
  Reset();
  for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i + 1), values[i]);
  while (Step()) {
  }
  return RowsChanged();
}

Savepoint::Savepoint(Database& database, std::string name)
    : database_(database), name_(std::move(name)) {
  database_.TakeSavepoint(name_);
}

Savepoint::~Savepoint() {
  if (!held_) return;
  try {
    if (database_.InTransaction()) RollBack();
  } catch (...) {
  }
}

void Savepoint::Release() {
  database_.ReleaseSavepoint(name_);
  // Cleared only after the release has succeeded: if that throws, the destructor still tries to
  // roll back.
  held_ = false;
}

void Savepoint::RollBack() {
  database_.RollBackToSavepoint(name_);
  held_ = false;
}

}  // namespace ferrix
