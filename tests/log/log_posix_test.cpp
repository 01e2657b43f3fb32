// The log writers when the process has no file handle left: POSIX sets the
// limit.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "log/log.h"
#include "log_fixture.h"

namespace ferrix {
namespace {

using test::LogTest;

TEST_F(LogTest, NoFreeFileHandleGivesTheHandleBox) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = dup(0);
  close(lowestFree);
  rlimit exhausted = saved;
  exhausted.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
  const bool written = WriteText("a", folder_ / "x.log");
  setrlimit(RLIMIT_NOFILE, &saved);

  EXPECT_FALSE(written);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0],
            "파일을 열기 위한 번호를 취득할 수 없슴니다.\r\n"
            "이 메시지는 시스템에 심각한 영향을 미칠 수 있는 상황을\r\n"
            "검출했을 때 출력됩니다.");
}

}  // namespace
}  // namespace ferrix
