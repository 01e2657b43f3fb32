#include "sysutil/process.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>

#include "sysutil/text.h"
#include "sysutil/wide_win32.h"

// The process list is a Toolhelp snapshot; the executable name is its szExeFile.

namespace ferrix {
namespace {

// Statement numbers of IsProcessExist for its error report.
constexpr int kTakeSnapshot = 1;
constexpr int kWalkSnapshot = 3;

Failure SystemFailure(int statement) {
  const DWORD code = GetLastError();
  return Failure{statement, static_cast<long>(code), SystemMessage(code)};
}

class Snapshot {
 public:
  Snapshot() : handle_(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}
  ~Snapshot() {
    if (valid()) CloseHandle(handle_);
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

int32_t IsProcessExist(const std::string& sExeName, const ProcessLookupReport& report) {
  const Snapshot snapshot;
  if (!snapshot.valid()) {
    report(sExeName, SystemFailure(kTakeSnapshot));
    return -1;
  }
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int32_t lowest = 0;  // the snapshot is in no order; the lowest id wins, as on Linux
  BOOL more = Process32FirstW(snapshot.get(), &entry);
  for (; more; more = Process32NextW(snapshot.get(), &entry)) {
    const auto id = static_cast<int32_t>(entry.th32ProcessID);
    if (id > 0 && (lowest == 0 || id < lowest) && EqualsNoCase(Utf8(entry.szExeFile), sExeName)) {
      lowest = id;
    }
  }
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    report(sExeName, SystemFailure(kWalkSnapshot));
    return -1;
  }
  return lowest;
}

void KillProcess(int32_t processId) {
  if (processId <= 0) return;
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(processId));
  if (!process) return;
  TerminateProcess(process, 1);
  CloseHandle(process);
}

int32_t CurrentProcessId() { return static_cast<int32_t>(GetCurrentProcessId()); }

}  // namespace ferrix
