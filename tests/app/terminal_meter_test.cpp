/*
 * Runs each test's steps on a TerminalMeter that writes to memory, then compares the exact bytes,
 * carriage returns included.
 */
#include "app/terminal_meter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ferrix {
namespace {

std::string Printed(void (*steps)(TerminalMeter&)) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  {
    TerminalMeter meter(out);
    steps(meter);
  }
  // The inner block has already destroyed the meter, so its last output is in the stream; fclose
  // makes buffer and size final.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(TerminalMeter, RewritesOneLineAndEndsItAtFullScale) {
  EXPECT_EQ(Printed([](TerminalMeter& m) {
              m.Start(10);
              m.SetValue(4);
              // A repeated 4 prints nothing, nor does 12 once 10 of 10 has ended the line.
              m.SetValue(4);
              m.SetValue(10);
              m.SetValue(12);
            }),
            "\rferrix:   0%\rferrix:  40%\rferrix: 100%\n");
}

TEST(TerminalMeter, EndsALineLeftOpen) {
  EXPECT_EQ(Printed([](TerminalMeter& m) {
              m.Start(0);
              m.SetValue(3);
            }),
            "\rferrix:   0%\n");
}

}  // namespace
}  // namespace ferrix
