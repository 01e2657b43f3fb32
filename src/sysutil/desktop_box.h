// A message box on the desktop that nobody has to answer. The run is
// unattended, and a box that waited for a click would hold it, and every
// later start, for ever: the box shows on a thread of its own and goes when
// the process ends. Linux has no such box (the text is on standard error),
// so nothing shows there.
#pragma once

#include <cstdint>
#include <string>

namespace ferrix {

// An error box (OK button, error icon) with title and text in UTF-8.
void ShowDesktopBox(const std::string& title, const std::string& text);

// Gives the boxes still open up to limitMs to be read and closed before the
// process ends; returns at once when none is open.
void AwaitDesktopBoxes(uint32_t limitMs);

}  // namespace ferrix
