// Script-generation progress as one line on a terminal, for runs without a
// window.
#pragma once

#include <cstdio>

#include "export/progress_meter.h"

namespace ferrix {

class TerminalMeter : public ProgressMeter {
 public:
  explicit TerminalMeter(std::FILE* out) : out_(out) {}
  ~TerminalMeter() override;  // ends a line left open
  TerminalMeter(const TerminalMeter&) = delete;
  TerminalMeter& operator=(const TerminalMeter&) = delete;

  void Start(int fullScale) override;
  void SetValue(double value) override;

 private:
  void Print(double value);

  std::FILE* out_;
  int fullScale_ = 0;
  int shown_ = -1;  // percentage on the line
  bool lineOpen_ = false;
};

}  // namespace ferrix
