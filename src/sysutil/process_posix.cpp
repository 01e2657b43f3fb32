#include "sysutil/process.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "sysutil/file.h"
#include "sysutil/text.h"

// The process list is read from /proc; the executable name is a process's comm.

namespace ferrix {
namespace {

// Statement numbers of IsProcessExist for its error report.
constexpr int kTakeSnapshot = 1;
constexpr int kWalkSnapshot = 3;

struct ProcessEntry {
  std::string name;  // comm
  char state = '?';

  bool IsRunning() const { return state != 'Z' && state != 'X'; }  // not a zombie or dead
};

Failure SystemFailure(int statement) {
  const int code = errno;
  return Failure{statement, code, std::strerror(code)};
}

std::optional<int32_t> ProcessId(const char* entryName) {
  int32_t id = 0;
  for (const char* c = entryName; *c; ++c) {
    if (!std::isdigit(static_cast<unsigned char>(*c)) || id > (INT32_MAX - 9) / 10) {
      return std::nullopt;
    }
    id = id * 10 + (*c - '0');
  }
  return id > 0 ? std::optional<int32_t>(id) : std::nullopt;
}

// The ids of all processes in ascending order; nullopt with failure set when
// /proc cannot be read.
std::optional<std::vector<int32_t>> ProcessIds(Failure& failure) {
  DIR* proc = opendir("/proc");
  if (!proc) {
    failure = SystemFailure(kTakeSnapshot);
    return std::nullopt;
  }
  std::vector<int32_t> ids;
  errno = 0;
  while (const dirent* entry = readdir(proc)) {
    if (auto id = ProcessId(entry->d_name)) ids.push_back(*id);
  }
  const bool walked = errno == 0;
  if (!walked) failure = SystemFailure(kWalkSnapshot);
  closedir(proc);
  if (!walked) return std::nullopt;
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Name and state from /proc/<id>/stat ("id (comm) state ..."); the name may
// itself hold blanks and parentheses, so it runs to the last ")". nullopt when
// the process ended meanwhile.
std::optional<ProcessEntry> ReadEntry(int32_t id) {
  std::string stat;
  ReadWholeFile("/proc/" + std::to_string(id) + "/stat", stat);
  const size_t open = stat.find('(');
  const size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open ||
      close + 2 >= stat.size()) {
    return std::nullopt;
  }
  return ProcessEntry{stat.substr(open + 1, close - open - 1), stat[close + 2]};
}

}  // namespace

int32_t IsProcessExist(const std::string& sExeName, const ProcessLookupReport& report) {
  Failure failure;
  const auto ids = ProcessIds(failure);
  if (!ids) {
    report(sExeName, failure);
    return -1;
  }
  for (int32_t id : *ids) {
    const auto entry = ReadEntry(id);
    if (entry && entry->IsRunning() && EqualsNoCase(entry->name, sExeName)) return id;
  }
  return 0;
}

void KillProcess(int32_t processId) {
  // 0 and negative ids would signal whole process groups.
  if (processId > 0) kill(processId, SIGKILL);
}

int32_t CurrentProcessId() { return getpid(); }

}  // namespace ferrix
