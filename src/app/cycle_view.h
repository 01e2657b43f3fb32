// What the run cycle needs of the window: the window implements it
// (app/window.h), and the cycle knows no more of it.
#pragma once

#include <string>

#include "export/progress_meter.h"

namespace ferrix {

class CycleView {
 public:
  virtual void SetVersionCaption(const std::string& caption) = 0;
  // Closes the view; with no window left the event loop ends.
  virtual void Unload() = 0;
  // Where the run shows its progress.
  virtual ProgressMeter& Meter() = 0;

 protected:
  ~CycleView() = default;
};

}  // namespace ferrix
