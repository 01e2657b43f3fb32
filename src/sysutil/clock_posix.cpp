/*
 * Splits a single reading of the system clock into local calendar fields and milliseconds, so that
 * the second and its fraction belong together.
 */
#include "sysutil/clock.h"

#include <chrono>
#include <ctime>

namespace ferrix {

LocalTime SystemLocalTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  // tm counts years from 1900 and months from 0.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     static_cast<int>(ms.count())};
}

}  // namespace ferrix
