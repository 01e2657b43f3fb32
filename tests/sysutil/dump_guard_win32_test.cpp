#include "sysutil/dump_guard.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace ferrix {
namespace {

TEST(DumpGuard, KeepsCrashesFromWindowsErrorReporting) {
  KeepOutOfDumps();
  EXPECT_NE(GetErrorMode() & SEM_NOGPFAULTERRORBOX, 0u);
}

}  // namespace
}  // namespace ferrix
