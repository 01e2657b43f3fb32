// The recordsets of the SQLite backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/engine.h"
#include "db/jet.h"

namespace ferrix {

// Opens a recordset on an SQL text already in the engine's dialect, with its
// row count exact and, when it has rows, on its first row.
//
// A query over one table keeps only the rowids of its result and reads each
// row when it is visited, so a large result costs 8 bytes a row and no read
// transaction stays open between rows; such a recordset is updatable. Other
// queries (views, joins, aggregates) and snapshots (dbOpenSnapshot) hold their
// rows and are read-only. A forward-only recordset (dbOpenForwardOnly) reads
// each row as it is visited and holds its read transaction until closed.
std::unique_ptr<Recordset> OpenSqliteRecordset(const engine::SharedHandle& handle,
                                               const std::string& sql, int type,
                                               const std::vector<Value>& parameters);

}  // namespace ferrix
