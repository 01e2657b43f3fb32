#include "app/odbc_settings.h"

#include <string>

#include "db/jet.h"

namespace ferrix {

void ApplyOdbcSettings(const IniAccessor& config) {
  for (const char* file : {"data.mdb", "config.mdb", "outgo.mdb"}) {
    const std::string setting = config.ReadValue("ODBC", file, Value("")).Text();
    const bool dsnName = !setting.empty() && setting.find('=') == std::string::npos;
    SetOdbcConnection(file, dsnName ? "DSN=" + setting : setting);
  }
}

}  // namespace ferrix
