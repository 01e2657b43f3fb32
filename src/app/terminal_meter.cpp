/*
 * Turns progress values into a whole percentage and writes to the stream only when that percentage
 * changes.
 */
#include "app/terminal_meter.h"

#include <algorithm>
#include <cmath>

namespace ferrix {

TerminalMeter::~TerminalMeter() {
  if (lineOpen_) std::fputc('\n', out_);
}

void TerminalMeter::Start(int fullScale) {
  fullScale_ = fullScale;
  // No percentage equals -1, so a restart draws its 0 % too.
  shown_ = -1;
  Print(0);
}

void TerminalMeter::SetValue(double value) {
  Print(value);
}

// Rewrites the line in place when the percentage changes; 100 % ends it.
void TerminalMeter::Print(double value) {
  const double share = fullScale_ > 0 ? std::clamp(value / fullScale_, 0.0, 1.0) : 0.0;
  // Rounding can end the line early: 399 of 400 is 99.75, shown as 100.
  const int percent = static_cast<int>(std::lround(share * 100));
  if (percent == shown_) return;
  shown_ = percent;
  std::fprintf(out_, "\rferrix: %3d%%", percent);
  lineOpen_ = percent < 100;
  if (!lineOpen_) std::fputc('\n', out_);
  std::fflush(out_);
}

}  // namespace ferrix
