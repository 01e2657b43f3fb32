#include "db/statement.h"

#include <sqlite3.h>

#include <utility>

namespace ferrix {
namespace {

void RunOn(Database& database, const std::string& sql) {
  engine::Connected(database.shared_handle());
  engine::RunKept(*database.shared_handle(), sql);
}

}  // namespace

PreparedStatement::PreparedStatement(Database& database, const std::string& sql)
    : statement_(engine::Prepare(engine::Connected(database.shared_handle()), sql)) {}

void PreparedStatement::Bind(int index, const Value& value) {
  engine::Bind(statement_.get(), index, value);
}

bool PreparedStatement::Step() {
  return engine::Step(statement_.get());
}

std::vector<Value> PreparedStatement::Row() const {
  return engine::ReadRow(statement_.get(),
                         std::vector<bool>(sqlite3_column_count(statement_.get()), false));
}

void PreparedStatement::Reset() {
  sqlite3_reset(statement_.get());
}

int64_t PreparedStatement::RowsChanged() const {
  return sqlite3_changes(sqlite3_db_handle(statement_.get()));
}

int64_t PreparedStatement::Run(const std::vector<Value>& values) {
  Reset();
  engine::BindAll(statement_.get(), values);
  while (Step()) {
  }
  return RowsChanged();
}

Savepoint::Savepoint(Database& database, std::string name)
    : database_(database), name_(std::move(name)) {
  RunOn(database_, "SAVEPOINT " + name_);
}

Savepoint::~Savepoint() {
  if (!held_) return;
  try {
    if (database_.InTransaction()) RollBack();
  } catch (...) {
  }
}

void Savepoint::Release() {
  RunOn(database_, "RELEASE " + name_);
  held_ = false;
}

void Savepoint::RollBack() {
  RunOn(database_, "ROLLBACK TO " + name_);
  Release();
}

}  // namespace ferrix
