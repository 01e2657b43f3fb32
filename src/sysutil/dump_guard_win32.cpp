#include "sysutil/dump_guard.h"

#include <windows.h>

namespace ferrix {

// With this error mode a crash does not invoke Windows Error Reporting at all.
void KeepOutOfDumps() {
  SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
}

}  // namespace ferrix
