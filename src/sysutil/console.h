// Where the operator's commands print. On Windows ferrix is a windowed
// program, so that the task scheduler opens no console for it; started from
// a console, it writes to that console.
#pragma once

namespace ferrix {

// Standard output and error the parent passed (a file, a pipe) are kept;
// a missing one goes to the parent's console when it has one.
void UseParentConsole();

}  // namespace ferrix
