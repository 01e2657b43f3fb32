// The two clocks of the program: the 32-bit millisecond tick counter that
// measures waits, and the local wall clock that stamps names and log lines.
// Both can be replaced by tests.
#pragma once

#include <cstdint>
#include <functional>

namespace ferrix {

// Milliseconds of a monotonic clock, wrapping at 2^32.
uint32_t TickCount();
void SetTickSource(std::function<uint32_t()> source);  // empty restores the real clock

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalTime Now();
void SetWallClock(std::function<LocalTime()> source);  // empty restores the real clock
LocalTime SystemLocalTime();                           // the real clock, whatever is set

// A plain sleep: window events are not processed.
void SleepMs(uint32_t milliseconds);

}  // namespace ferrix
