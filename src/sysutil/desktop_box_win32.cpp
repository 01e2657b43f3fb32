#include "sysutil/desktop_box.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sysutil/wide_win32.h"

namespace ferrix {
namespace {

// How many boxes are open. Never destroyed: a box closed while the process
// ends must not meet a destroyed mutex.
struct OpenBoxes {
  std::mutex mutex;
  std::condition_variable closed;
  int count = 0;
};

OpenBoxes& Boxes() {
  static auto* boxes = new OpenBoxes;
  return *boxes;
}

}  // namespace

void ShowDesktopBox(const std::string& title, const std::string& text) {
  OpenBoxes& boxes = Boxes();
  {
    const std::lock_guard<std::mutex> lock(boxes.mutex);
    ++boxes.count;
  }
  std::thread([&boxes, title = Wide(title), text = Wide(text)] {
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    const std::lock_guard<std::mutex> lock(boxes.mutex);
    --boxes.count;
    boxes.closed.notify_all();
  }).detach();
}

void AwaitDesktopBoxes(uint32_t limitMs) {
  OpenBoxes& boxes = Boxes();
  std::unique_lock<std::mutex> lock(boxes.mutex);
  boxes.closed.wait_for(lock, std::chrono::milliseconds(limitMs), [&boxes] { return boxes.count == 0; });
}

}  // namespace ferrix
