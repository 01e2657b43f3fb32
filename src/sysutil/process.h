// Finding and ending processes by the file name of their executable (module
// lib_Process). A process's executable name is the name it was started
// under, so a program started through a link named gzip.exe shows that name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sysutil/error.h"

namespace ferrix {

// The caller's error report of a process list that could not be read.
using ProcessLookupReport =
    std::function<void(const std::string& sExeName, const Failure& failure)>;

// The id of the first running process (ascending id) whose executable name
// equals sExeName, ignoring letter case; 0 when none runs; -1 when the process
// list could not be read, after handing report the statement, error number
// and text. Zombies do not count as running.
int32_t IsProcessExist(const std::string& sExeName, const ProcessLookupReport& report);

// Ends the process at once. Every failure is ignored.
void KillProcess(int32_t processId);

int32_t CurrentProcessId();

}  // namespace ferrix
