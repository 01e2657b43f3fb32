// Closing the upload script of a run that was cut short, before it is
// compressed.
#pragma once

#include <string>

namespace ferrix {

// A script whose run was cut short (power cut, kill) may end in the middle of
// a statement and lacks the end line "# END #". Every line before the cut had
// been synced before its rows were marked, so the script is cut after its last
// whole line and the end line appended; only the file's tail is read. Gives
// false when the script already ended with the end line. Raises ferrix::Error
// (code: errno) when the script cannot be read, cut or appended to.
bool CloseCutScript(const std::string& path);

}  // namespace ferrix
