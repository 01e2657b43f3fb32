// The four text writers through which every file is written, and the error
// reports of the procedures. Every call appends one CP949 line (text + CR LF)
// and closes the file again; an empty path means the default daily log
// (program folder + "/" + yyMMdd + ".log").
#pragma once

#include <functional>
#include <string>

#include "sysutil/error.h"

namespace ferrix {

bool WriteText(const std::string& text, const std::string& filePath);
bool MsgFile(const std::string& text, const std::string& filePath);    // "HH:nn:ss " + text
bool MsgFileMS(const std::string& text, const std::string& filePath);  // "[HH:nn:ss.mmm] " + text
void MsgDebug(const std::string& text);  // "[HH:nn:ss.mmm]" + text, only at debugLevel 4

// Where the default daily log lies and whether MsgDebug writes, set once at
// start-up. Until then the daily log lies beside the executable and MsgDebug
// writes nothing.
void ConfigureDebugLog(const std::string& programFolder, int debugLevel);
std::string DefaultLogPath();

// Message boxes of the writers and of start-up. None waits for a person: the
// run is unattended, and a box nobody clicks would hold it, and every later
// start, for ever. The text goes to standard error and to the handler, which
// shows it without waiting (the window's message while the window is shown);
// without a handler, to a desktop box that does not wait either (Windows).
using MessageBoxHandler = std::function<void(const std::string& title, const std::string& text)>;
void ShowMessageBox(const std::string& title, const std::string& text);
void SetMessageBoxHandler(MessageBoxHandler handler);  // empty: standard error and desktop box

// "E)" + module + "->" + procedure + argumentPart + "[Erl:=n](Eno:=code)" + description,
// handed to MsgDebug. argumentPart is "" or "(name:=value)".
void ReportStandard(const std::string& module, const std::string& procedure,
                    const std::string& argumentPart, const Failure& failure);

// "e)lib_Form->FormRound[Erl:=n](Eno:=code)" + description, handed to MsgDebug.
void ReportForm(const Failure& failure);

// The report of a process list that could not be read (IsProcessExist).
void ReportProcessLookup(const std::string& sExeName, const Failure& failure);

}  // namespace ferrix
