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

ProgressMeter& Meter();
void SetMeter(ProgressMeter* meter);  // nullptr restores the meter that does nothing

}  // namespace ferrix
