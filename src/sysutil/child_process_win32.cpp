#include "sysutil/child_process.h"

#include <windows.h>

#include <map>
#include <mutex>

#include "sysutil/error.h"
#include "sysutil/wide_win32.h"

namespace ferrix {
namespace {

// The process handles of running children by id: the open handle keeps the
// id from being reused until the exit code is read.
class ChildHandles {
 public:
  void Add(int32_t id, HANDLE process) {
    const std::lock_guard lock(mutex_);
    handles_[id] = process;
  }
  // The exit code once the child has ended; its handle is closed then.
  std::optional<int> TakeExitCode(int32_t id) {
    const std::lock_guard lock(mutex_);
    const auto found = handles_.find(id);
    if (found == handles_.end()) return -1;  // lost: no success
    DWORD code = 0;
    if (WaitForSingleObject(found->second, 0) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(found->second, &code)) {
      return std::nullopt;
    }
    CloseHandle(found->second);
    handles_.erase(found);
    return static_cast<int>(code);
  }

 private:
  std::mutex mutex_;
  std::map<int32_t, HANDLE> handles_;
};

ChildHandles& Children() {
  static ChildHandles children;
  return children;
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void Close() {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

[[noreturn]] void RaiseLastError(const std::string& what) {
  const DWORD code = GetLastError();
  throw Error(static_cast<long>(code), what + ": " + SystemMessage(code));
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged:
// backslashes count only before a quote.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring line = Quoted(Wide(program));
  for (const std::string& argument : arguments) line += L" " + Quoted(Wide(argument));
  return line;
}

// A pipe that holds input, its writing end closed, for a child's standard
// input; only the reading end can be inherited.
void FillInputPipe(const std::string& input, Handle& readEnd) {
  constexpr DWORD kPipeBuffer = 64 * 1024;
  Handle writeEnd;
  if (!CreatePipe(readEnd.out(), writeEnd.out(), nullptr, kPipeBuffer)) RaiseLastError("pipe");
  DWORD written = 0;
  if (!input.empty() &&
      (!WriteFile(writeEnd.get(), input.data(), static_cast<DWORD>(input.size()), &written, nullptr) ||
       written != input.size())) {
    throw Error(ERROR_INSUFFICIENT_BUFFER,
                "standard input of a child: " + std::to_string(input.size()) + " bytes");
  }
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

HANDLE OpenNul() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                     OPEN_EXISTING, 0, nullptr);
}

// The attribute list that limits what the child inherits to the handles given.
class InheritOnly {
 public:
  InheritOnly(HANDLE* handles, size_t count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) RaiseLastError("attribute list");
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                   count * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      RaiseLastError("attribute list");
    }
  }
  ~InheritOnly() { DeleteProcThreadAttributeList(list_); }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The root of the current drive: the child holds no folder of ours open.
std::wstring RootFolder() {
  wchar_t root[MAX_PATH] = L"";
  const DWORD length = GetFullPathNameW(L"\\", MAX_PATH, root, nullptr);
  return length > 0 && length < MAX_PATH ? root : L"C:\\";
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& input) {
  // The input waits in the pipe before the child starts: a child that ends
  // at once can then never make our write fail.
  Handle stdinRead;
  FillInputPipe(input, stdinRead);
  Handle nul(OpenNul());
  if (nul.get() == INVALID_HANDLE_VALUE) RaiseLastError("NUL");
  // Nothing of ours (the single-instance lock above all) may outlive us in the child.
  HANDLE inherited[] = {stdinRead.get(), nul.get()};
  const InheritOnly attributes(inherited, 2);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = stdinRead.get();
  startup.StartupInfo.hStdOutput = nul.get();
  startup.StartupInfo.hStdError = nul.get();
  startup.lpAttributeList = attributes.get();
  std::wstring commandLine = CommandLine(program, arguments);
  const std::wstring folder = RootFolder();
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, folder.c_str(),
                      &startup.StartupInfo, &created)) {
    RaiseLastError(program);
  }
  CloseHandle(created.hThread);
  id_ = static_cast<int32_t>(created.dwProcessId);
  Children().Add(id_, created.hProcess);
}

bool ChildProcess::HasEnded() {
  if (!status_) status_ = Children().TakeExitCode(id_);
  return status_.has_value();
}

bool ChildProcess::Succeeded() const { return status_ && *status_ == 0; }

std::string ChildProcess::EndText() const {
  if (!status_) return "still running";
  return "exit status " + std::to_string(static_cast<unsigned>(*status_));
}

}  // namespace ferrix
