// The progress meter that script generation moves. The window supplies the
// real one; quiet and headless runs get one that does nothing (or a line on a
// terminal), so script generation never needs to know about the window.
#pragma once

namespace ferrix {

class ProgressMeter {
 public:
  virtual ~ProgressMeter() = default;
  virtual void Start(int fullScale) = 0;  // visible, full scale, value 0
  virtual void SetValue(double value) = 0;
};

class SilentMeter final : public ProgressMeter {
 public:
  void Start(int) override {}
  void SetValue(double) override {}
};

// The meter values between which a part of the work moves the meter; from ==
// to keeps it where it is. A span starts where the meter was last moved, so a
// part with a second source never moves it back.
struct MeterSpan {
  double from = 0;
  double to = 0;
};

}  // namespace ferrix
