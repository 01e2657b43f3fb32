// The rounded outline of the window.
#pragma once

#include <vector>

namespace ferrix {

class frmFerrix;

// One band of a region: rows top .. top + height - 1, columns left .. left + width - 1.
struct RegionBand {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const RegionBand&) const = default;
};
using Region = std::vector<RegionBand>;

// The rectangle (0, 0)-(width, height) with each corner cut by an ellipse of
// corner x corner pixels, as bands from top to bottom.
Region RoundRectRegion(int width, int height, int corner);

// Gives the window a rounded region one pixel wider and taller than its outer
// size, with corner ellipses of corner x corner pixels.
void FormRound(frmFerrix& window, double corner);

}  // namespace ferrix
