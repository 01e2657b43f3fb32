// The program's one window, frmFerrix: a picture, the message, the version, the
// progress meter PG and the minimize and close buttons.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/cycle_view.h"
#include "app/form_round.h"
#include "export/progress_meter.h"

namespace ferrix {

// The design's positions are in twips; the window is laid out in pixels.
inline constexpr int kTwipsPerPixel = 15;

class frmFerrix : public Fl_Double_Window, public CycleView {
 public:
  frmFerrix();

  // Shows the window; its first activation calls activated (the run cycle).
  // While the window is shown, message boxes show in its message (no box
  // waits for a click), PG is the progress meter and waits let the window
  // process its events.
  void Show(std::function<void()> activated);
  // Closes the window; with no window left the event loop ends.
  void Unload() override;
  void CMD_Click(int16_t index);  // 0 close, 1 minimize

  // The window keeps the region and applies it whenever it is shown.
  void SetRegion(Region region);
  const Region& region() const { return region_; }

  void SetVersionCaption(const std::string& caption) override;
  ProgressMeter& Meter() override { return *meter_; }  // the bar PG

 private:
  void ApplyRegion();

  Fl_Box* lblMessage_ = nullptr;
  Fl_Box* lblVersion_ = nullptr;
  Fl_Progress* PG_ = nullptr;
  std::unique_ptr<ProgressMeter> meter_;
  std::function<void()> activated_;
  Region region_;
};

// The one window of the process, created at first use.
frmFerrix& FerrixForm();

// Opens the display for the window; false when there is none or it cannot be used.
bool ConnectToDisplay();

// Processes window events until no window is shown; gives the exit status.
int RunWindowEvents();

}  // namespace ferrix
