// The marks of a batch, kept on disk from just before its lines are synced
// until its transaction commits. A run cut short in between leaves them, and
// the next run finishes that batch before it exports anything: it sets the
// marks when the script holds every line of the batch, and otherwise cuts the
// script back to where the batch began. Either way no row is sent twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/value.h"

namespace ferrix {

struct JournaledMark {
  std::string sql;  // UPDATE or DELETE by rowid
  std::vector<Value> values;
};

struct JournaledBatch {
  std::string database;  // the shop database the marks belong to
  std::string script;    // the upload script holding the batch's lines
  int64_t start = 0;     // the script's length before the batch
  int64_t end = 0;       // and with it
  std::vector<JournaledMark> marks;
};

// Writes and syncs the journal at journalPath. Raises ferrix::Error.
void JournalBatch(const std::string& journalPath, const JournaledBatch& batch);
// After the batch's transaction committed; errors are ignored.
void ClearBatchJournal(const std::string& journalPath);
// Finishes a batch that a run cut short left in the journal, with a line in
// the run log; errors are reported and leave the script cut back.
void FinishJournaledBatch(const std::string& journalPath, const std::string& runLogPath);

}  // namespace ferrix
