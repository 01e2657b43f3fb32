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

}  // namespace ferrix::test
