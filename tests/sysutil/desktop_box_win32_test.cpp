// The desktop box needs a desktop: under wine, an X display (Xvfb).
#include "sysutil/desktop_box.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace ferrix {
namespace {

HWND AwaitWindow(const wchar_t* title) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    if (HWND window = FindWindowW(nullptr, title)) return window;
    Sleep(50);
  }
  return nullptr;
}

// The caller goes on while the box shows (a box that waited would hold the
// test until it is killed), and the wait at the end lasts until it closes.
TEST(DesktopBox, ShowsWithoutWaitingAndIsAwaitedUntilClosed) {
  ShowDesktopBox("Ferrix 시험", "e)MsgFile[0](2)No such file\r\n이 메시지는");
  const HWND box = AwaitWindow(L"Ferrix 시험");
  ASSERT_NE(box, nullptr) << "no box on the desktop";
  EXPECT_TRUE(IsWindowVisible(box));

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  AwaitDesktopBoxes(60000);
  EXPECT_FALSE(IsWindow(box));
}

}  // namespace
}  // namespace ferrix
