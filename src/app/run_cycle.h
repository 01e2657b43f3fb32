// The run cycle: one run's export, compression and upload. The window's first
// activation starts it; quiet and windowless runs call it directly.
#pragma once

namespace ferrix {

void Form_Activate();

}  // namespace ferrix
