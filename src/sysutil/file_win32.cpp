#include "sysutil/file.h"

#include <windows.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <vector>

#include "sysutil/wide_win32.h"

// Descriptors are the C runtime's, opened with wide names and never
// inherited; the system calls work on their handles.

namespace ferrix {
namespace {

int LastError() {
  return errno != 0 ? errno : EIO;
}

int LastSystemError() {
  return ErrnoFor(GetLastError());
}

HANDLE SystemHandle(int descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

int Open(const std::string& path, int flags, int& descriptor) {
  descriptor = _wopen(Wide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  return descriptor < 0 ? errno : 0;
}

// Moves to offset for one call and back, so that the descriptor's own
// position is left as it was, as pread and pwrite leave it.
class AtOffset {
 public:
  AtOffset(int descriptor, int64_t offset)
      : descriptor_(descriptor), saved_(_lseeki64(descriptor, 0, SEEK_CUR)) {
    ok_ = saved_ >= 0 && _lseeki64(descriptor, offset, SEEK_SET) == offset;
  }
  ~AtOffset() {
    if (saved_ >= 0) _lseeki64(descriptor_, saved_, SEEK_SET);
  }
  AtOffset(const AtOffset&) = delete;
  AtOffset& operator=(const AtOffset&) = delete;
  bool ok() const { return ok_; }

 private:
  int descriptor_;
  int64_t saved_;
  bool ok_ = false;
};

// A name beside path that no other writer uses.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++counter) + ".tmp";
}

// Puts the new file in place of the old one. An existing file keeps its
// access list (ftp.ini's, above all), which a rename would replace by the
// folder's.
bool MoveInPlace(const std::wstring& temporary, const std::wstring& target) {
  if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                   nullptr, nullptr)) {
    return true;
  }
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  return MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

// The SID of the account the process runs as, in its text form.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> buffer(size);
  std::wstring text;
  wchar_t* sid = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    text = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

// Access for the current account alone, not inherited from the folder.
std::unique_ptr<void, LocalFreer> OwnerOnlyDescriptor() {
  const std::wstring user = CurrentUserSid();
  if (user.empty()) return nullptr;
  const std::wstring sddl = L"D:P(A;;FA;;;" + user + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return nullptr;
  }
  return std::unique_ptr<void, LocalFreer>(descriptor);
}

// Everyone, Users and Authenticated Users: whoever they let read, reads.
bool IsWideGroup(PSID sid) {
  static const wchar_t* const kGroups[] = {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11"};
  for (const wchar_t* text : kGroups) {
    PSID group = nullptr;
    if (!ConvertStringSidToSidW(text, &group)) continue;
    const bool equal = EqualSid(sid, group);
    LocalFree(group);
    if (equal) return true;
  }
  return false;
}

constexpr ACCESS_MASK kAnyRead = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;

}  // namespace

int OpenForAppend(const std::string& path, int& descriptor) {
  return Open(path, _O_WRONLY | _O_CREAT | _O_APPEND, descriptor);
}

int OpenForRead(const std::string& path, int& descriptor) {
  return Open(path, _O_RDONLY, descriptor);
}

int OpenForUpdate(const std::string& path, int& descriptor) {
  return Open(path, _O_RDWR, descriptor);
}

int CloseFile(int descriptor) {
  return _close(descriptor) == 0 ? 0 : errno;
}

int WriteAll(int descriptor, std::string_view bytes, size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    errno = 0;
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - written, 1u << 30));
    const int n = _write(descriptor, bytes.data() + written, chunk);
    if (n <= 0) return LastError();
    written += static_cast<size_t>(n);
  }
  return 0;
}

int ReadAt(int descriptor, int64_t offset, size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  errno = 0;
  const AtOffset at(descriptor, offset);
  if (!at.ok()) return LastError();
  const int n = _read(descriptor, bytes.data(), static_cast<unsigned>(length));
  return n == static_cast<int>(length) ? 0 : LastError();
}

int WriteAt(int descriptor, int64_t offset, std::string_view bytes) {
  errno = 0;
  const AtOffset at(descriptor, offset);
  if (!at.ok()) return LastError();
  const int n = _write(descriptor, bytes.data(), static_cast<unsigned>(bytes.size()));
  if (n == static_cast<int>(bytes.size())) return 0;
  return n < 0 ? errno : ENOSPC;  // a short write: no room for the rest
}

int TruncateFile(int descriptor, int64_t length) {
  return _chsize_s(descriptor, length);
}

int TruncateFile(const std::string& path, int64_t length) {
  int descriptor = -1;
  if (const int error = OpenForUpdate(path, descriptor)) return error;
  const int error = TruncateFile(descriptor, length);
  _close(descriptor);
  return error;
}

int SyncFile(int descriptor) {
  return FlushFileBuffers(SystemHandle(descriptor)) ? 0 : LastSystemError();
}

void DropSyncedPages(int) {
  // Windows keeps no hint for this; its cache manager ages the pages out.
}

int SyncFolder(const std::string&) {
  // Windows has no call that syncs a folder's names: NTFS journals them, and
  // replacements are written through.
  return 0;
}

int64_t FileSize(const std::string& path) {
  struct _stati64 status {};
  return _wstati64(Wide(path).c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int64_t FileSize(int descriptor) {
  struct _stati64 status {};
  return _fstati64(descriptor, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int64_t FileSize(std::FILE* file) {
  return FileSize(_fileno(file));
}

std::FILE* OpenStream(const std::string& path, const char* mode) {
  return _wfopen(Wide(path).c_str(), Wide(std::string(mode) + "N").c_str());
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string temporary = TemporaryName(path);
  int descriptor = -1;
  if (const int error = Open(temporary, _O_WRONLY | _O_CREAT | _O_EXCL, descriptor)) return error;
  size_t written = 0;
  int error = WriteAll(descriptor, bytes, written);
  if (error == 0) error = SyncFile(descriptor);
  if (_close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && MoveInPlace(Wide(temporary), Wide(path))) return 0;
  if (error == 0) error = LastSystemError();
  _wunlink(Wide(temporary).c_str());
  return error;
}

int WriteOwnerOnlyFile(const std::string& path, std::string_view bytes) {
  const auto security = OwnerOnlyDescriptor();
  if (!security) return LastSystemError();
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security.get(), FALSE};
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastSystemError();
  // An existing file keeps its own access list through CREATE_ALWAYS: set ours.
  int error = SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, security.get())
                  ? 0
                  : LastSystemError();
  DWORD written = 0;
  if (error == 0 && (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                     written != bytes.size())) {
    error = LastSystemError();
  }
  if (error == 0 && !FlushFileBuffers(file)) error = LastSystemError();
  CloseHandle(file);
  return error;
}

int RemoveFile(const std::string& path) {
  return _wunlink(Wide(path).c_str()) == 0 ? 0 : errno;
}

int IsOwnerOnly(const std::string& path, bool& ownerOnly) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name = Wide(path);
  const DWORD status = GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                             nullptr, nullptr, &dacl, nullptr, &descriptor);
  if (status != ERROR_SUCCESS) return ErrnoFor(status);
  const std::unique_ptr<void, LocalFreer> release(descriptor);
  ownerOnly = dacl != nullptr;  // no list at all lets everybody in
  for (DWORD index = 0; ownerOnly && index < dacl->AceCount; ++index) {
    void* ace = nullptr;
    if (!GetAce(dacl, index, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    // A deny entry before it is not weighed: a grant to a wide group refuses the file.
    if ((allowed->Mask & kAnyRead) != 0 && IsWideGroup(&allowed->SidStart)) ownerOnly = false;
  }
  return 0;
}

LockResult LockForProcessLife(const std::string& path, const std::string& holderText, int& error) {
  const std::wstring name = Wide(path);
  // Shared for reading and writing: a refused start reads the holder's line.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool writable = file != INVALID_HANDLE_VALUE;
  if (!writable) {
    file = CreateFileW(name.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = LastSystemError();
    return LockResult::kUnavailable;
  }
  // Windows locks keep others from reading the bytes they cover, so the
  // lock sits far beyond the holder's line.
  OVERLAPPED beyond{};
  beyond.OffsetHigh = 0x7FFFFFFF;
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyond)) {
    // The handle stays open: the lock lasts as long as the process.
    DWORD written = 0;
    if (writable && SetEndOfFile(file)) {
      // An unnamed holder only makes a refused start say so.
      WriteFile(file, holderText.data(), static_cast<DWORD>(holderText.size()), &written, nullptr);
    }
    return LockResult::kHeld;
  }
  const DWORD code = GetLastError();
  CloseHandle(file);
  error = ErrnoFor(code);
  return code == ERROR_LOCK_VIOLATION ? LockResult::kHeldElsewhere : LockResult::kUnavailable;
}

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

std::string AbsolutePath(const std::string& path) {
  return Utf8(std::filesystem::absolute(Wide(path)).native());
}

}  // namespace ferrix
