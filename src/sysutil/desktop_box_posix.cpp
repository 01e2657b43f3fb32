#include "sysutil/desktop_box.h"

namespace ferrix {

// Standard error carries the text; an X box would need a toolkit below the
// window's own, which the log's callers must not wait for anyway.
void ShowDesktopBox(const std::string&, const std::string&) {}

void AwaitDesktopBoxes(uint32_t) {}

}  // namespace ferrix
