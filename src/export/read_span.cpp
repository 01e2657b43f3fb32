/*
 * Opens a read transaction at a row's start unless one is open, and ends it once a finished row
 * leaves the span full or old.
 */
#include "export/read_span.h"

#include "sysutil/clock.h"

namespace ferrix {

ReadSpan::~ReadSpan() {
  try {
    End();
  } catch (...) {
  }
}

void ReadSpan::BeginRow() {
  if (!reading_) {
    database_.BeginRead();
    reading_ = true;
    rows_ = 0;
    since_ = TickCount();
  }
  ++rows_;
}

void ReadSpan::EndRow() {
  if (rows_ >= kReadSpanRows ||
      static_cast<uint32_t>(TickCount() - since_) >= kReadSpanMilliseconds) {
    End();
  }
}

void ReadSpan::End() {
  if (!reading_) return;
  // Cleared first, so that a throwing EndRead is not repeated by the destructor.
  reading_ = false;
  database_.EndRead();
}

}  // namespace ferrix
