#include "sysutil/console.h"

namespace ferrix {

// A POSIX program always has the streams its parent gave it.
void UseParentConsole() {}

}  // namespace ferrix
