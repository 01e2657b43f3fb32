/*
 * Holds the one meter in use behind a static pointer that is never null: SetMeter(nullptr) puts
 * the silent meter back.
 */
#include "export/progress_meter.h"

namespace ferrix {
namespace {

class SilentMeter : public ProgressMeter {
 public:
  void Start(int) override {}
  void SetValue(double) override {}
};

ProgressMeter* Silent() {
  static SilentMeter silent;
  return &silent;
}

ProgressMeter*& Current() {
  static ProgressMeter* current = Silent();
  return current;
}

}  // namespace

ProgressMeter& Meter() { return *Current(); }

// The meter is not owned: it must be replaced here before it is destroyed.
void SetMeter(ProgressMeter* meter) { Current() = meter ? meter : Silent(); }

}  // namespace ferrix
