// "Let the window system process pending events": the window installs its
// event pump here; without a window the call does nothing. Waits pump too.
#pragma once

#include <functional>

namespace ferrix {

void DoEvents();
void SetEventPump(std::function<void()> pump);  // empty removes the pump

// Waits while letting the window process its events; the tick counter may wrap.
void Delay(double milliseconds);

}  // namespace ferrix
