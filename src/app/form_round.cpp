#include "app/form_round.h"

#include <algorithm>
#include <cmath>

#include "app/window.h"

namespace ferrix {
namespace {

// How far the corner ellipse cuts into the row `row` pixels from the nearest
// edge, measured at the middle of the row.
int CornerInset(int row, int corner) {
  const double radius = corner / 2.0;
  const double dy = radius - (row + 0.5);
  if (dy <= 0) return 0;
  return static_cast<int>(std::lround(radius - std::sqrt(radius * radius - dy * dy)));
}

}  // namespace

Region RoundRectRegion(int width, int height, int corner) {
  Region region;
  for (int y = 0; y < height; ++y) {
    const int inset = std::min(CornerInset(std::min(y, height - 1 - y), corner), width / 2);
    if (!region.empty() && region.back().left == inset) {
      ++region.back().height;
    } else {
      region.push_back({inset, y, width - 2 * inset, 1});
    }
  }
  return region;
}

// The window has no border, so its outer size is its inner size.
void FormRound(frmFerrix& window, double corner) {
  window.SetRegion(
      RoundRectRegion(window.w() + 1, window.h() + 1, static_cast<int>(std::lround(corner))));
}

}  // namespace ferrix
