// The stamp (YYYYMMDD_hhmmss) that begins the name of a new upload script.
// Files go to the head office, and are applied there, in the order of their
// stamps, so a stamp must be later than every stamp made before it, whatever
// the wall clock says: a dead clock battery resets the date at every boot,
// and staff set the clock back.
#pragma once

#include <string>

#include "sysutil/clock.h"

namespace ferrix {

struct ScriptStamp {
  std::string text;    // the stamp to use
  std::string newest;  // the newest stamp made before; empty when none
  bool clockBehind = false;  // the wall clock was not later than newest
};

// The wall clock's stamp at now, or one second after the newest stamp made
// before (kept in MJob.ini and read off the names in AutoLoadData) when the
// clock is not later than that.
ScriptStamp NextScriptStamp(const std::string& programFolder, const LocalTime& now);

// Keeps stamp as the newest made; errors are ignored (the names in
// AutoLoadData still keep the waiting files in order).
void StoreScriptStamp(const std::string& programFolder, const std::string& stamp);

// The stamp that begins the name of the script at scriptPath.
std::string ScriptStampOf(const std::string& scriptPath);

// The newest stamp made: the one kept, or a later one in AutoLoadData.
std::string NewestScriptStamp(const std::string& programFolder);

}  // namespace ferrix
