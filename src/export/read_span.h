// The reads of consecutive rows share one read transaction, which takes the
// file's lock once, for up to kReadSpanRows rows or kReadSpanMilliseconds:
// the till waits no longer than that to write.
#pragma once

#include <cstdint>

#include "db/jet.h"

namespace ferrix {

constexpr int kReadSpanRows = 64;
constexpr uint32_t kReadSpanMilliseconds = 5;

class ReadSpan {
 public:
  explicit ReadSpan(Database& database) : database_(database) {}
  // Errors are ignored: a read transaction has nothing to keep.
  ~ReadSpan();
  ReadSpan(const ReadSpan&) = delete;
  ReadSpan& operator=(const ReadSpan&) = delete;

  // Before a row's first read: opens a span unless one is open.
  void BeginRow();
  // After the row: a full or old span ends.
  void EndRow();
  // Ends the span now, before a write or when the reads are done.
  void End();

 private:
  Database& database_;
  bool reading_ = false;
  int rows_ = 0;
  uint32_t since_ = 0;
};

}  // namespace ferrix
