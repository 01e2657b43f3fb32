// The ODBC interface: Windows' odbc32, unixODBC elsewhere. Its Windows
// headers need windows.h before them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
