#include "sysutil/dump_guard.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ferrix {
namespace {

// Whether a forked copy of this process is dumpable, after guard has run in
// it; the test process itself stays as it was.
int DumpableInChild(void (*guard)()) {
  const pid_t child = fork();
  if (child == 0) {
    guard();
    _exit(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DumpGuard, MakesTheProcessNotDumpable) {
  EXPECT_EQ(DumpableInChild([] {}), 1) << "a process is dumpable to begin with";
  EXPECT_EQ(DumpableInChild(KeepOutOfDumps), 0);
}

}  // namespace
}  // namespace ferrix
