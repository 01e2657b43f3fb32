// The window's outline and its display on X11: the shape extension cuts the
// outline from the region's bands.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/extensions/shape.h>

#include <vector>

#include "app/window.h"
#include "log/log.h"

namespace ferrix {

// The cut needs an X window to act on, so before the window is shown nothing happens and region_
// just waits; an empty region leaves the window rectangular.
void frmFerrix::ApplyRegion() {
  if (!shown() || region_.empty()) return;
  int eventBase = 0;
  int errorBase = 0;
  if (!XShapeQueryExtension(fl_display, &eventBase, &errorBase)) {
    ReportForm({0, 0, "the display has no shape extension"});
    return;
  }
  std::vector<XRectangle> rectangles;
  for (const RegionBand& band : region_) {
    rectangles.push_back({static_cast<short>(band.left), static_cast<short>(band.top),
                          static_cast<unsigned short>(band.width),
                          static_cast<unsigned short>(band.height)});
  }
  // ShapeSet replaces the earlier outline, so repeated calls do not add up. YXBanded promises that
  // the bands are sorted by top, then left, and that bands sharing a scanline have the same top
  // and height; region_ must keep that order.
  XShapeCombineRectangles(fl_display, fl_xid(this), ShapeBounding, 0, 0, rectangles.data(),
                          static_cast<int>(rectangles.size()), ShapeSet, YXBanded);
}

// Opening the connection here turns a missing display into a false result, where FLTK's own
// opening would end the program.
bool ConnectToDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  fl_open_display(display);
  return true;
}

}  // namespace ferrix
