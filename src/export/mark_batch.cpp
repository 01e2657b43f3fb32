#include "export/mark_batch.h"

#include "export/upload_script.h"
#include "sysutil/clock.h"

namespace ferrix {

MarkBatch::~MarkBatch() {
  if (!open_) return;
  try {
    Commit();
  } catch (...) {
    try {
      database_.Rollback();
    } catch (...) {
    }
  }
}

void MarkBatch::Mark(Recordset& row, std::initializer_list<FieldValue> fields) {
  Apply([&] {
    row.Edit();
    for (const FieldValue& f : fields) row.SetField(f.field, f.value);
    row.Update();
  });
}

void MarkBatch::Remove(Recordset& row) {
  Apply([&] { row.Delete(); });
}

template <typename Change>
void MarkBatch::Apply(Change change) {
  if (!open_) {
    database_.BeginTrans();
    open_ = true;
    rows_ = 0;
    openedAt_ = TickCount();
  }
  change();
  const bool full = ++rows_ >= kMarkBatchRows;
  if (full || static_cast<uint32_t>(TickCount() - openedAt_) >= kMarkBatchMilliseconds) Commit();
}

void MarkBatch::Commit() {
  Script().Sync();
  if (!open_) return;
  database_.CommitTrans();
  open_ = false;
}

}  // namespace ferrix
