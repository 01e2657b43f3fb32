#include "sysutil/events.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "sysutil/clock.h"

namespace ferrix {
namespace {

std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}

}  // namespace

void DoEvents() {
  if (Pump()) Pump()();
}

void SetEventPump(std::function<void()> pump) { Pump() = std::move(pump); }

void Delay(double milliseconds) {
  if (!std::isfinite(milliseconds) || milliseconds <= 0) return;
  const uint32_t start = TickCount();
  while (static_cast<uint32_t>(TickCount() - start) < milliseconds) {
    DoEvents();
    // A short yield keeps an unattended wait from spinning a whole core.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

}  // namespace ferrix
