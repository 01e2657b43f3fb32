/*
 * Checks the shape of the rounded window region pixel by pixel, with Covers looking up single
 * pixels in its bands, and then that FormRound gives the window that same region.
 */
#include "app/form_round.h"

#include <gtest/gtest.h>

#include "app/window.h"

namespace ferrix {
namespace {

// The far edges are outside: a band with left 0 and width 4 covers x from 0 to 3.
bool Covers(const Region& region, int x, int y) {
  for (const RegionBand& band : region) {
    if (y >= band.top && y < band.top + band.height && x >= band.left &&
        x < band.left + band.width) {
      return true;
    }
  }
  return false;
}

TEST(RoundRectRegion, CutsEachCornerAlike) {
  const Region region = RoundRectRegion(501, 301, 11);
  ASSERT_FALSE(region.empty());
  EXPECT_EQ(region.front().top, 0);
  EXPECT_EQ(region.back().top + region.back().height, 301);
  for (const auto& [x, y] : {std::pair{0, 0}, {500, 0}, {0, 300}, {500, 300}, {1, 1}, {2, 0}}) {
    EXPECT_FALSE(Covers(region, x, y)) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{250, 0}, {0, 150}, {500, 150}, {250, 300}, {3, 3}}) {
    EXPECT_TRUE(Covers(region, x, y)) << x << "," << y;
  }
  // Compares the left eight columns with their mirror images: x 2 with 498, y 1 with 299. A corner
  // cut differently from the others fails here.
  for (int y = 0; y < 301; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool corner = Covers(region, x, y);
      EXPECT_EQ(Covers(region, 500 - x, y), corner) << x << "," << y;
      EXPECT_EQ(Covers(region, x, 300 - y), corner) << x << "," << y;
    }
  }
}

TEST(RoundRectRegion, NoCornerGivesTheRectangle) {
  EXPECT_EQ(RoundRectRegion(4, 3, 0), (Region{{0, 0, 4, 3}}));
}

TEST(FormRound, RegionOnePixelLargerThanTheWindow) {
  frmFerrix window;
  FormRound(window, 11);
  EXPECT_EQ(window.region(), RoundRectRegion(501, 301, 11));
}

}  // namespace
}  // namespace ferrix
