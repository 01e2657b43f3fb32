// Keeps the memory of this process, which holds the FTP password once
// ftp.ini is read, out of core dumps and crash reports.
#pragma once

namespace ferrix {

// Linux: the process becomes not dumpable, so a crash writes no core file
// and a process of the same account without CAP_SYS_PTRACE can neither
// attach to it (gdb, gcore) nor read its memory through /proc. Windows: a
// crash does not invoke Windows Error Reporting, which would keep a dump
// of it. Children started afterwards are dumpable again on Linux.
void KeepOutOfDumps();

}  // namespace ferrix
