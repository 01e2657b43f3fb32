/*
 * Appends single lines to text files, opening and closing the file each time, and turns a failed
 * write into a message box and a false result instead of an exception. The writers differ in the
 * time stamp they put in front and share AppendLine; the report functions format a Failure and
 * pass it to MsgDebug, so they leave nothing in the log unless the debug level is 4. The log
 * settings and the box handler are kept for the whole process.
 */
#include "log/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sysutil/clock.h"
#include "sysutil/desktop_box.h"
#include "sysutil/file.h"
#include "sysutil/program_folder.h"
#include "sysutil/text_codec.h"

namespace ferrix {
namespace {

const char kSeriousNotice[] =
    "이 메시지는 시스템에 심각한 영향을 미칠 수 있는 상황을\r\n검출했을 때 출력됩니다.";
// The title of the writers' boxes: the program's own name.
const char kProgramTitle[] = "Ferrix";
const char kNoHandle[] = "파일을 열기 위한 번호를 취득할 수 없슴니다.";

struct DebugLog {
  std::string programFolder;
  int debugLevel = 0;
};

// A local static is built on first use, so a line can be logged before ConfigureDebugLog has run.
DebugLog& DebugLogSettings() {
  static DebugLog settings;
  return settings;
}

MessageBoxHandler& BoxHandler() {
  static MessageBoxHandler handler;
  return handler;
}

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

std::string ClockText(const LocalTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

// Padded to a fixed width: 42 milliseconds past 9:05:07 gives "[09:05:07.042]".
std::string MillisecondStamp(const LocalTime& t) {
  char ms[8];
  std::snprintf(ms, sizeof ms, "%03d", t.millisecond);
  return "[" + ClockText(t) + "." + ms + "]";
}

// Appends one line; on failure shows the writer's box and gives false.
bool AppendLine(const char* writer, const std::string& line, const std::string& filePath) {
  // Worked out anew for each line, so a process running past midnight moves on to the new day's
  // file.
  const std::string path = filePath.empty() ? DefaultLogPath() : filePath;
  // Binary mode keeps the CR LF added below as it is; text mode on Windows would turn it into CR
  // CR LF.
  std::FILE* file = OpenStream(path, "ab");
  bool written = false;
  int error = 0;
  if (file) {
    const std::string bytes = ToAnsi(line) + "\r\n";
    written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!written) error = errno;
    // fclose flushes what stdio still buffers, so a full disk may show only here. The check of
    // written keeps the error of an earlier failed fwrite from being replaced.
    if (std::fclose(file) != 0 && written) {
      written = false;
      error = errno;
    }
  } else {
    error = errno;
  }
  // The process or the system has run out of file handles, which gets its own text instead of an
  // error number.
  if (!written && (error == EMFILE || error == ENFILE)) {
    ShowMessageBox(kProgramTitle, std::string(kNoHandle) + "\r\n" + kSeriousNotice);
  } else if (!written) {
    ShowMessageBox(kProgramTitle, std::string("e)") + writer + "[0](" + std::to_string(error) + ")" +
                           std::strerror(error) + "\r\n" + kSeriousNotice);
  }
  return written;
}

}  // namespace

void ConfigureDebugLog(const std::string& programFolder, int debugLevel) {
  DebugLogSettings() = {programFolder, debugLevel};
}

std::string DefaultLogPath() {
  const LocalTime t = Now();
  // Before start-up has configured the log the folder is still empty; never
  // write into the file-system root then.
  const std::string& folder = DebugLogSettings().programFolder;
  // The year is cut to two digits: 5 March 2031 gives "310305.log".
  return (folder.empty() ? ExecutableFolder() : folder) + "/" + TwoDigits(t.year % 100) +
         TwoDigits(t.month) + TwoDigits(t.day) + ".log";
}

bool WriteText(const std::string& text, const std::string& filePath) {
  return AppendLine("WriteText", text, filePath);
}

bool MsgFile(const std::string& text, const std::string& filePath) {
  return AppendLine("MsgFile", ClockText(Now()) + " " + text, filePath);
}

bool MsgFileMS(const std::string& text, const std::string& filePath) {
  return AppendLine("MsgFileMS", MillisecondStamp(Now()) + " " + text, filePath);
}

void MsgDebug(const std::string& text) {
  // Only exactly 4 writes; a higher level is as silent as a lower one.
  if (DebugLogSettings().debugLevel != 4) return;
  AppendLine("MsgDebug", MillisecondStamp(Now()) + text, "");
}

void ShowMessageBox(const std::string& title, const std::string& text) {
  // stdio, not iostream: this also runs when no file handle is free, where the
  // sanitizers' check of a stream's virtual calls cannot read the memory map.
  std::fprintf(stderr, "%s%s\n", title.empty() ? "" : (title + ": ").c_str(), text.c_str());
  // The handler runs within the call, so one that blocks would hold up the writer that failed.
  if (BoxHandler()) {
    BoxHandler()(title, text);
  } else {
    ShowDesktopBox(title, text);
  }
}

void SetMessageBoxHandler(MessageBoxHandler handler) { BoxHandler() = std::move(handler); }

void ReportStandard(const std::string& module, const std::string& procedure,
                    const std::string& argumentPart, const Failure& failure) {
  MsgDebug("E)" + module + "->" + procedure + argumentPart + "[Erl:=" +
           std::to_string(failure.statement) + "](Eno:=" + std::to_string(failure.code) + ")" +
           failure.description);
}

void ReportForm(const Failure& failure) {
  MsgDebug("e)lib_Form->FormRound[Erl:=" + std::to_string(failure.statement) +
           "](Eno:=" + std::to_string(failure.code) + ")" + failure.description);
}

void ReportProcessLookup(const std::string& sExeName, const Failure& failure) {
  ReportStandard("lib_Process", "IsProcessExist", "(sExeName:=" + sExeName + ")", failure);
}

}  // namespace ferrix
