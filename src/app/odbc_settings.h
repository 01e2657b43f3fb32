// [ODBC] of config.ini: the shop databases a shop reaches through ODBC
// whatever their files' headers say, each by its file's name with a
// connection string or a DSN's name ("data.mdb=DSN=shop-data", or
// "data.mdb=shop-data"); "{path}" in a string stands for the file's path.
#pragma once

#include "app/ini_accessor.h"

namespace ferrix {

void ApplyOdbcSettings(const IniAccessor& config);

}  // namespace ferrix
