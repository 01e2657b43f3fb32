// The window on a virtual X server (Xvfb): its place, size and rounded
// outline, its minimize and close buttons, and the runs that never show it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/run_cycle.h"
#include "app/startup.h"
#include "support/program_folder.h"

// Last: Xlib defines macros (None, Bool) that clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace ferrix::test {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr int kLeft = 262;
constexpr int kTop = 250;
const char kCaption[] = "Quolmar 데이터 업로드";
const char kShopConfig[] = "[경영자]\r\nSvrDbName=shop01\r\n상호=가게\r\n";

// Xvfb on a display number it picks itself (-displayfd).
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& xvfb) {
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_ = std::make_unique<Child>(
        xvfb,
        std::vector<std::string>{"-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"},
        EnvironmentWithDisplay(""), "/dev/null", "/dev/null");
    close(fds[1]);
    name_ = ":" + ReadLine(fds[0]);
    close(fds[0]);
  }
  const std::string& name() const { return name_; }
  bool ok() const { return name_.size() > 1; }

 private:
  static std::string ReadLine(int fd) {
    std::string line;
    pollfd waiting{fd, POLLIN, 0};
    char c = 0;
    while (poll(&waiting, 1, 20000) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  std::unique_ptr<Child> server_;
  std::string name_;
};

bool Eventually(const std::function<bool()>& done, seconds limit = seconds(20)) {
  const auto end = steady_clock::now() + limit;
  while (!done()) {
    if (steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A connection of the test's own to the display, watching the root window.
class Screen {
 public:
  explicit Screen(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    if (!display_) return;
    XSelectInput(display_, Root(), SubstructureNotifyMask);
    XSync(display_, False);  // watching from here on
  }
  ~Screen() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  ::Window Root() const { return DefaultRootWindow(display_); }

  // The viewable top-level window with the caption, or 0.
  ::Window FindWindow(const std::string& caption) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(display_, Root(), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable && Caption(children[i]) == caption) {
        found = children[i];
      }
    }
    XFree(children);
    return found;
  }

  // Left, top, width and height on the screen.
  std::array<int, 4> Geometry(::Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int left = 0, top = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, window, Root(), 0, 0, &left, &top, &child);
    return {left, top, attributes.width, attributes.height};
  }

  // Whether the window's bounding shape covers its pixel (x, y).
  bool ShapeCovers(::Window window, int x, int y) {
    int count = 0, ordering = 0;
    XRectangle* rectangles =
        XShapeGetRectangles(display_, window, ShapeBounding, &count, &ordering);
    bool covered = false;
    for (int i = 0; i < count; ++i) {
      const XRectangle& r = rectangles[i];
      covered |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    }
    XFree(rectangles);
    return covered;
  }
  // The extent of the bounding shape, or nothing when the window has none.
  std::optional<std::array<int, 4>> ShapeExtent(::Window window) {
    Bool shaped = False, clipShaped = False;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned w = 0, h = 0, cw = 0, ch = 0;
    XShapeQueryExtents(display_, window, &shaped, &x, &y, &w, &h, &clipShaped, &cx, &cy, &cw, &ch);
    if (!shaped) return std::nullopt;
    return std::array<int, 4>{x, y, static_cast<int>(w), static_cast<int>(h)};
  }

  // The request a client sends the window manager to iconify its window.
  bool SawIconifyRequest(::Window window) {
    const Atom changeState = XInternAtom(display_, "WM_CHANGE_STATE", False);
    return SawEvent([&](const XEvent& e) {
      return e.type == ClientMessage && e.xclient.window == window &&
             e.xclient.message_type == changeState && e.xclient.data.l[0] == IconicState;
    });
  }
  // Whether any top-level window was created since the watch began.
  bool SawWindowCreated() {
    return SawEvent([](const XEvent& e) { return e.type == CreateNotify; }, seconds(0));
  }

 private:
  std::string Caption(::Window window) {
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string caption;
    if (XGetWindowProperty(display_, window, name, 0, 256, False, utf8, &type, &format, &items,
                           &after, &data) == Success &&
        data) {
      caption.assign(reinterpret_cast<char*>(data), items);
      XFree(data);
    }
    return caption;
  }

  bool SawEvent(const std::function<bool(const XEvent&)>& match, seconds limit = seconds(10)) {
    return Eventually(
        [&] {
          XSync(display_, False);
          while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (match(event)) return true;
          }
          return false;
        },
        limit);
  }

  Display* display_;
};

int Click(const std::string& display, int x, int y) {
  const std::string xdotool = FindProgram("xdotool");
  if (xdotool.empty()) return -1;
  Child click(xdotool, {"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"},
              EnvironmentWithDisplay(display), "/dev/null", "/dev/null");
  return click.Wait(seconds(20)).value_or(-1);
}

class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string xvfb = FindProgram("Xvfb");
    if (!xvfb.empty()) display_ = new VirtualDisplay(xvfb);
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (!display_) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(display_->ok()) << "Xvfb did not start";
    folder.WriteConfig(kShopConfig);
  }
  const std::string& display() const { return display_->name(); }

  ProgramFolder folder;
  static VirtualDisplay* display_;
};

VirtualDisplay* WindowTest::display_ = nullptr;

TEST_F(WindowTest, ShownInPlaceRoundedAndWorkedByItsButtons) {
  Screen screen(display());
  ASSERT_TRUE(screen.ok());
  Child probe = folder.Start(folder.Probe(), {}, display());
  ::Window window = 0;
  ASSERT_TRUE(Eventually([&] { return (window = screen.FindWindow(kCaption)) != 0; }))
      << "no window";

  EXPECT_EQ(screen.Geometry(window), (std::array<int, 4>{kLeft, kTop, 500, 300}));
  // The region follows the window's first showing.
  ASSERT_TRUE(Eventually([&] { return screen.ShapeExtent(window).has_value(); })) << "no region";
  EXPECT_EQ(screen.ShapeExtent(window), (std::array<int, 4>{0, 0, 501, 301}));
  EXPECT_FALSE(screen.ShapeCovers(window, 0, 0));
  EXPECT_FALSE(screen.ShapeCovers(window, 499, 299));
  EXPECT_TRUE(screen.ShapeCovers(window, 250, 0));
  EXPECT_TRUE(screen.ShapeCovers(window, 0, 150));

  // A second start ends at once, with one line naming the run it gave way to.
  std::vector<std::string> runLog = folder.RunLogTexts();
  const RunResult second = folder.Run(folder.Ferrix(), {}, display());
  EXPECT_EQ(second.status, kExitAnotherInstance);
  runLog.push_back("Ferrix.exe ... EXIT (App.PrevInstance) another run holds the lock: process " +
                   std::to_string(probe.pid()) + ", started ");
  std::vector<std::string> after = folder.RunLogTexts();
  ASSERT_EQ(after.size(), runLog.size());
  after.back().resize(runLog.back().size());
  EXPECT_EQ(after, runLog);

  // Button centres: CMD(1) minimize at 45,195 and CMD(0) close at 325,195, 130 x 73.
  ASSERT_EQ(Click(display(), kLeft + 110, kTop + 231), 0) << "xdotool failed";
  EXPECT_TRUE(screen.SawIconifyRequest(window));
  EXPECT_FALSE(probe.Wait(seconds(0))) << "minimize ended the program";

  ASSERT_EQ(Click(display(), kLeft + 390, kTop + 231), 0) << "xdotool failed";
  EXPECT_EQ(probe.Wait(seconds(20)), 0) << "close did not end the program";
  EXPECT_EQ(ProbeValue(ReadFile(folder.OutputPath(1)), "Shown"), "1");
}

TEST_F(WindowTest, ProgramClosesItsWindowWhenTheCycleEnds) {
  Screen screen(display());
  ASSERT_TRUE(screen.ok());
  const RunResult run = folder.Run(folder.Ferrix(), {}, display());
  // The folder holds no shop databases: the exporters' errors set the status.
  EXPECT_EQ(run.status, kExitErrorsReported) << run.err;
  EXPECT_TRUE(screen.SawWindowCreated());
  const std::vector<std::string> texts = folder.RunLogTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], std::string(80, '-'));
  EXPECT_EQ(texts[1], "Ferrix.exe ... START (Periodic task)");
  EXPECT_EQ(texts[texts.size() - 2], "Ferrix.exe ... UPLOAD DONE !!!!!!!!!!");
  EXPECT_EQ(texts.back(), "Ferrix.exe ... EXIT " + std::to_string(kExitErrorsReported));
}

// The log writers fail while the window is shown (the run log is a folder
// here, as good as a full disk): each failure shows on standard error and in
// the window, and the run goes on to its end instead of waiting for a click.
TEST_F(WindowTest, WriterFailureDuringTheRunWaitsForNobody) {
  Screen screen(display());
  ASSERT_TRUE(screen.ok());
  std::filesystem::create_directory(RunLogPath(folder.path(), Now()));

  const RunResult run = folder.Run(folder.Ferrix(), {}, display());

  EXPECT_EQ(run.status, kExitErrorsReported) << "-1: the run waited for a person";
  EXPECT_TRUE(screen.SawWindowCreated());
  EXPECT_NE(run.err.find("Ferrix: e)MsgFile[0]("), std::string::npos) << run.err;
}

TEST_F(WindowTest, QuietModeNeverShowsTheWindow) {
  Screen screen(display());
  ASSERT_TRUE(screen.ok());
  const RunResult run = folder.Run(folder.Probe(), {"/q"}, display());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ProbeValue(run.out, "QuietMode"), "1");
  EXPECT_EQ(ProbeValue(run.out, "Shown"), "0");
  EXPECT_FALSE(screen.SawWindowCreated());
}

}  // namespace
}  // namespace ferrix::test
