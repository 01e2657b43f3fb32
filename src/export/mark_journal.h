// The marks of a batch, kept on disk from before the first of its lines
// reaches the script file until its transaction commits. A run cut short in
// between leaves them, and the next run settles that batch before anything
// else: it sets the marks when the script holds every line of the batch, and
// otherwise cuts the script back to where the batch began. Either way no row
// is sent twice and none is lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/value.h"

namespace ferrix {

struct JournaledMark {
  std::string sql;  // UPDATE or DELETE by the row's key
  std::vector<Value> values;
};

// The end of a batch whose lines are still being written: whatever of them
// reached the script is cut back.
constexpr int64_t kLinesUnfinished = -1;

struct JournaledBatch {
  std::string database;  // the shop database the marks belong to
  std::string script;    // the upload script holding the batch's lines
  int64_t start = 0;     // the script's length before the batch
  int64_t end = 0;       // and with it, or kLinesUnfinished
  std::vector<JournaledMark> marks;
};

// Replaces the journal at journalPath, so that a crash leaves the old one or
// the new one, and makes it durable. Raises ferrix::Error.
void JournalBatch(const std::string& journalPath, const JournaledBatch& batch);
// After the batch's transaction committed: the journal is removed for good
// (a power cut must not bring it back over later batches); errors are ignored.
void ClearBatchJournal(const std::string& journalPath);
// Settles a batch that a run cut short left in the journal, with a line in
// the run log. False when the journal stays because its script could not be
// cut back: that script must be left as it is, and no batch may be journaled
// until a later run settles it.
bool FinishJournaledBatch(const std::string& journalPath, const std::string& runLogPath);
// The script a journal left behind names; empty when there is none.
std::string JournaledScript(const std::string& journalPath);

}  // namespace ferrix
