// "ferrix --check": the settings files read and checked, the shop databases
// opened read-only with their pending rows counted, and a login to the FTP
// server with a listing of the shop's folder. It sends nothing, marks
// nothing and writes no file, so a new ftp.ini can be tried before a run.
#pragma once

#include <string>

namespace ferrix {

// Prints one line per check in the terminal's encoding, "ok" or the fault;
// 0 when every check passes, 1 otherwise.
int CheckSettings(const std::string& programFolder);

}  // namespace ferrix
