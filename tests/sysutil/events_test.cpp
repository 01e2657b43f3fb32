#include "sysutil/events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "sysutil/clock.h"

namespace ferrix {
namespace {

// A tick counter that moves by a fixed step at every reading.
class DelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEventPump([this] { ++pumped_; });
  }
  void TearDown() override {
    SetTickSource({});
    SetEventPump({});
  }
  void StartClockAt(uint32_t start, uint32_t step) {
    now_ = start;
    SetTickSource([this, step] {
      const uint32_t reading = now_;
      now_ += step;
      return reading;
    });
  }

  uint32_t now_ = 0;
  int pumped_ = 0;
};

TEST_F(DelayTest, LastsTheRequestedTimeAcrossTheCounterWrap) {
  for (const uint32_t start : {0xFFFFFF00u, 0x7FFFFFF0u, 0u}) {
    StartClockAt(start, 7);
    pumped_ = 0;
    Delay(1000);
    // The last reading was taken at now_ - 7; it is the first at or past 1000 ms.
    const uint32_t elapsed = now_ - 7 - start;
    EXPECT_GE(elapsed, 1000u) << start;
    EXPECT_LT(elapsed, 1007u) << start;
    // Readings 7, 14 ... 994 fall short: one pass, with its events, each.
    EXPECT_EQ(pumped_, 142) << start;
  }
}

TEST_F(DelayTest, NoWaitForZeroNegativeOrNoNumber) {
  for (const double ms : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    StartClockAt(100, 1);
    Delay(ms);
    EXPECT_EQ(pumped_, 0) << ms;
  }
}

}  // namespace
}  // namespace ferrix
