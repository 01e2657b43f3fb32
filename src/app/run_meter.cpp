#include "app/run_meter.h"

namespace ferrix {
namespace {

ProgressMeter* Silent() {
  static SilentMeter silent;
  return &silent;
}

ProgressMeter*& Current() {
  static ProgressMeter* current = Silent();
  return current;
}

}  // namespace

ProgressMeter& RunMeter() {
  return *Current();
}

void SetRunMeter(ProgressMeter* meter) {
  Current() = meter ? meter : Silent();
}

}  // namespace ferrix
