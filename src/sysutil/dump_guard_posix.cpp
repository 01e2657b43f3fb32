#include "sysutil/dump_guard.h"

#include <sys/prctl.h>

namespace ferrix {

// Cannot fail with these arguments.
void KeepOutOfDumps() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace ferrix
