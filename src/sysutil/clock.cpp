#include "sysutil/clock.h"

#include <chrono>
#include <ctime>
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
  return static_cast<uint32_t>(ms.count());
}

void SetTickSource(std::function<uint32_t()> source) { TickSource() = std::move(source); }

LocalTime Now() {
  if (WallSource()) return WallSource()();
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     static_cast<int>(ms.count())};
}

void SetWallClock(std::function<LocalTime()> source) { WallSource() = std::move(source); }

void SleepMs(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ferrix
