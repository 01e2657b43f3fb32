// The window's outline and its display on Windows: a window region made of
// the same bands as on X11, so both outlines match pixel for pixel.
#include <FL/Fl.H>
#include <FL/x.H>
#include <windows.h>

#include "app/window.h"
#include "log/log.h"

namespace ferrix {

void frmFerrix::ApplyRegion() {
  if (!shown() || region_.empty()) return;
  HRGN outline = CreateRectRgn(0, 0, 0, 0);
  for (const RegionBand& band : region_) {
    HRGN piece = CreateRectRgn(band.left, band.top, band.left + band.width, band.top + band.height);
    CombineRgn(outline, outline, piece, RGN_OR);
    DeleteObject(piece);
  }
  // The window owns the region from here on.
  if (!SetWindowRgn(fl_xid(this), outline, TRUE)) {
    DeleteObject(outline);
    ReportForm({0, static_cast<long>(GetLastError()), "the window refused its region"});
  }
}

// Windows always has its display.
bool ConnectToDisplay() {
  return true;
}

}  // namespace ferrix
