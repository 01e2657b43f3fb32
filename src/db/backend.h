// The two database backends behind JetOpenDB: SQLite files opened directly,
// and databases reached through ODBC (db/odbc/).
#pragma once

#include <memory>
#include <string>

#include "db/jet.h"

namespace ferrix {

enum class FileAccess { kReadWrite, kReadOnly };

// Both raise ferrix::Error with the engine's or the driver's error.
std::unique_ptr<Database> OpenSqliteDatabase(const std::string& path, FileAccess access);
// connection is a complete ODBC connection string.
std::unique_ptr<Database> OpenOdbcDatabase(const std::string& connection, const std::string& path,
                                           FileAccess access);

}  // namespace ferrix
