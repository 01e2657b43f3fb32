#include "support/test_backend.h"

#include <cstdlib>
#include <string_view>

namespace ferrix::test {

bool OnOdbc() {
  const char* backend = std::getenv("FERRIX_TEST_BACKEND");
  return backend && std::string_view(backend) == "odbc";
}

// The driver waits for a lock as long as the SQLite backend does.
std::string OdbcTestConnection() {
  return "Driver=SQLite3;Database={path};Timeout=5000";
}

std::string KeyName(const std::string& keyColumn, long long id) {
  return (OnOdbc() ? keyColumn : std::string("rowid")) + " " + std::to_string(id);
}

std::string OdbcConfigSection() {
  if (!OnOdbc()) return "";
  std::string section = "\r\n[ODBC]\r\n";
  for (const char* file : {"data.mdb", "config.mdb", "outgo.mdb"}) {
    section += std::string(file) + "=" + OdbcTestConnection() + "\r\n";
  }
  return section;
}

}  // namespace ferrix::test
