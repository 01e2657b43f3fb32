// Marks exported rows in short transactions. A mark is committed only after
// the upload script holding that row's statements has been synced, so no
// committed mark can ever miss its statements, even across a power cut; a
// crash sends at most one batch of rows twice and never loses one. Batches are
// short so that the point-of-sale program is never locked out for long.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "db/jet.h"
#include "db/value.h"

namespace ferrix {

// A batch is committed after this many marks or this much time, whichever
// comes first.
constexpr int kMarkBatchRows = 500;
constexpr uint32_t kMarkBatchMilliseconds = 1000;

// c_upload of a row that has been exported (Jet's true).
constexpr int kUploaded = -1;

struct FieldValue {
  std::string_view field;
  Value value;
};

class MarkBatch {
 public:
  explicit MarkBatch(Database& database) : database_(database) {}
  // Finishes a batch that is still open (an exporter that failed) like
  // Commit, errors ignored: marks whose statements could not be synced are
  // rolled back.
  ~MarkBatch();
  MarkBatch(const MarkBatch&) = delete;
  MarkBatch& operator=(const MarkBatch&) = delete;

  // Call after the row's statements were written. Raises ferrix::Error; a
  // refused update leaves the batch's other marks standing.
  void Mark(Recordset& row, std::initializer_list<FieldValue> fields);
  // Deletes the current row (a local row consumed by the export).
  void Remove(Recordset& row);
  // Syncs the upload script, then commits the marks made so far. Called at
  // the end of an exporter, so its lines are on disk even without marks.
  void Commit();

 private:
  template <typename Change>
  void Apply(Change change);

  Database& database_;
  bool open_ = false;
  int rows_ = 0;
  uint32_t openedAt_ = 0;
};

}  // namespace ferrix
