// Finding and ending processes by the file name of their executable (module
// lib_Process). The process list is read from /proc; a process's executable
// name is its comm, so a program started through a link named gzip.exe shows
// that name.
#pragma once

#include <cstdint>
#include <string>

namespace ferrix {

// The id of the first running process (ascending id) whose executable name
// equals sExeName, ignoring letter case; 0 when none runs; -1 when the process
// list could not be read (reported). Zombies do not count as running.
int32_t IsProcessExist(const std::string& sExeName);

// Ends the process at once. Every failure is ignored.
void KillProcess(int32_t processId);

}  // namespace ferrix
