// "Let the window system process pending events": the window installs its
// event pump here; without a window the call does nothing.
#pragma once

#include <functional>

namespace ferrix {

void DoEvents();
void SetEventPump(std::function<void()> pump);  // empty removes the pump

}  // namespace ferrix
