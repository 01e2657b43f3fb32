/*
 * Copies the local time Windows reports into LocalTime; its year and month need no offset.
 */
#include "sysutil/clock.h"

#include <windows.h>

namespace ferrix {

LocalTime SystemLocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth,  now.wDay,         now.wHour,
                   now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace ferrix
