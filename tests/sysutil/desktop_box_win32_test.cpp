// The desktop box needs a desktop: under wine, an X display (Xvfb).
#include "sysutil/desktop_box.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace ferrix {
namespace {

// The box's window once it is on the screen; nothing after half a minute.
HWND AwaitVisibleWindow(const wchar_t* title) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    HWND window = FindWindowW(nullptr, title);
    if (window && IsWindowVisible(window)) return window;
    Sleep(50);
  }
  return nullptr;
}

// The caller goes on while the box shows (a box that waited would hold the
// test until it is killed), and the wait at the end lasts until it closes.
TEST(DesktopBox, ShowsWithoutWaitingAndIsAwaitedUntilClosed) {
  ShowDesktopBox("Ferrix 시험", "e)MsgFile[0](2)No such file\r\n이 메시지는");
  const HWND box = AwaitVisibleWindow(L"Ferrix 시험");
  ASSERT_NE(box, nullptr) << "no box on the desktop";

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  AwaitDesktopBoxes(60000);
  EXPECT_FALSE(IsWindow(box));
}

}  // namespace
}  // namespace ferrix
