/*
 * Serves ticks and wall time from a replaceable source when one is set, and from the system
 * otherwise. The setters and getters meet in two function-local statics, where an empty function
 * means the real clock.
 */
#include "sysutil/clock.h"

#include <chrono>
#include <thread>

namespace ferrix {
namespace {

std::function<uint32_t()>& TickSource() {
  static std::function<uint32_t()> source;
  return source;
}

std::function<LocalTime()>& WallSource() {
  static std::function<LocalTime()> source;
  return source;
}

}  // namespace

uint32_t TickCount() {
  if (TickSource()) return TickSource()();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The cast keeps the low 32 bits: 4294967297 ms gives 1, so intervals need unsigned subtraction.
  return static_cast<uint32_t>(ms.count());
}

void SetTickSource(std::function<uint32_t()> source) { TickSource() = std::move(source); }

LocalTime Now() {
  if (WallSource()) return WallSource()();
  return SystemLocalTime();
}

void SetWallClock(std::function<LocalTime()> source) { WallSource() = std::move(source); }

void SleepMs(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ferrix
