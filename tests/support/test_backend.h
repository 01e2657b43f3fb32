// The database backend a suite runs on: SQLite directly, or, when the
// environment holds FERRIX_TEST_BACKEND=odbc, ODBC through unixODBC with
// the SQLite3 driver on the same files.
#pragma once

#include <string>

namespace ferrix::test {

bool OnOdbc();
// The connection string of the ODBC runs, "{path}" standing for the file.
std::string OdbcTestConnection();
// config.ini's [ODBC] section that sends a real run's databases the same
// way; empty on SQLite.
std::string OdbcConfigSection();
// How the run log names a row found by its key: the rowid on SQLite, which
// the integer primary key is, or the key itself on ODBC.
std::string KeyName(const std::string& keyColumn, long long id);
// Skips a case about the SQLite files' own storage (texts for dates, the
// engine's memory) on the ODBC run.
#define FERRIX_SQLITE_ONLY(why) \
  if (::ferrix::test::OnOdbc()) GTEST_SKIP() << (why)

}  // namespace ferrix::test
