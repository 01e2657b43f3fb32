// The text form of the dates in a shop database. A #date# literal becomes the
// standard text of its date, so a row whose DATE column holds the same date
// written another way ("2009-3-14", "2009-03-14 00:00:00") would drop out of
// every date filter. Such values are rewritten in the standard form when the
// database is opened: the value read stays the same, and the filters and the
// stored queries that group by a date see one text per date.
#pragma once

#include <string>

struct sqlite3;

namespace ferrix {

// Rewrites every text of a column declared DATE that reads as a date but is
// not in its standard text. A file unchanged since its last check is not read
// again. Raises the engine's error when a row cannot be written.
void NormaliseDateTexts(sqlite3* database, const std::string& path);

}  // namespace ferrix
