#include "sysutil/desktop_box.h"

namespace ferrix {

// Linux shows no desktop box: the text is on standard error.
void ShowDesktopBox(const std::string&, const std::string&) {}

void AwaitDesktopBoxes(uint32_t) {}

}  // namespace ferrix
