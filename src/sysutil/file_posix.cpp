/*
 * Implements the file operations on POSIX calls, turning their -1 into errno's value at once,
 * before another call can change it. Descriptors are opened close-on-exec, so a program started by
 * exec does not inherit them. The functions that write a whole file build on WriteAll and
 * SyncFile, and stop at the first error but still close the descriptor.
 */
#include "sysutil/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace ferrix {
namespace {

// errno after a failed call; EIO where the call failed without setting it
// (a write that wrote nothing).
int LastError() {
  return errno != 0 ? errno : EIO;
}

int Open(const std::string& path, int flags, int& descriptor) {
  // The 0644 counts only when O_CREAT makes the file, and the umask narrows it.
  descriptor = open(path.c_str(), flags | O_CLOEXEC, 0644);
  return descriptor < 0 ? errno : 0;
}

// The permissions a rewritten file gets: those of the file it replaces, or
// what the process would give a new file.
mode_t ModeFor(const std::string& path) {
  struct stat status {};
  // Drops the file type and keeps the permission bits: 0100640 becomes 0640.
  if (stat(path.c_str(), &status) == 0) return status.st_mode & 07777;
  // The mask can be read only by setting it, so the second call puts it back; a mask of 022 gives
  // 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int OpenForAppend(const std::string& path, int& descriptor) {
  return Open(path, O_WRONLY | O_CREAT | O_APPEND, descriptor);
}

int OpenForRead(const std::string& path, int& descriptor) {
  return Open(path, O_RDONLY, descriptor);
}

int OpenForUpdate(const std::string& path, int& descriptor) {
  return Open(path, O_RDWR | O_NOFOLLOW, descriptor);
}

int CloseFile(int descriptor) {
  return close(descriptor) == 0 ? 0 : errno;
}

int WriteAll(int descriptor, std::string_view bytes, size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    // Cleared so that a write returning 0 is reported as EIO and not as some earlier error.
    errno = 0;
    const ssize_t n = write(descriptor, bytes.data() + written, bytes.size() - written);
    // A signal came before any byte was written: try the same rest again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return LastError();
    written += static_cast<size_t>(n);
  }
  return 0;
}

int ReadAt(int descriptor, int64_t offset, size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  errno = 0;
  const ssize_t n = pread(descriptor, bytes.data(), length, offset);
  // A short read sets no errno and so becomes EIO: with 4 of 10 bytes left in the file, bytes
  // still has length 10, its tail zeros.
  return n == static_cast<ssize_t>(length) ? 0 : LastError();
}

int WriteAt(int descriptor, int64_t offset, std::string_view bytes) {
  // Needs a descriptor opened without O_APPEND, as OpenForUpdate gives: on Linux an appending one
  // writes at the end, whatever the offset.
  const ssize_t n = pwrite(descriptor, bytes.data(), bytes.size(), offset);
  if (n == static_cast<ssize_t>(bytes.size())) return 0;
  return n < 0 ? errno : ENOSPC;  // a short write: no room for the rest
}

int TruncateFile(int descriptor, int64_t length) {
  return ftruncate(descriptor, length) == 0 ? 0 : errno;
}

int TruncateFile(const std::string& path, int64_t length) {
  return truncate(path.c_str(), length) == 0 ? 0 : errno;
}

int SyncFile(int descriptor) {
  return fsync(descriptor) == 0 ? 0 : errno;
}

void DropSyncedPages(int descriptor) {
  // A length of 0 means up to the end of the file.
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
}

int SyncFolder(const std::string& folder) {
  // An empty name stands for the current folder.
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int error = SyncFile(fd);
  close(fd);
  return error;
}

int64_t FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int64_t FileSize(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int64_t FileSize(std::FILE* file) {
  return FileSize(fileno(file));
}

std::FILE* OpenStream(const std::string& path, const char* mode) {
  // The "e" is the C library's close-on-exec flag: "rb" becomes "rbe".
  return std::fopen(path.c_str(), (std::string(mode) + "e").c_str());
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const mode_t mode = ModeFor(path);
  // It lies in the target's folder because rename cannot cross file systems. mkstemp writes the
  // chosen name over the X's, so the string must be modifiable.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return errno;
  size_t written = 0;
  int error = WriteAll(fd, bytes, written);
  // mkstemp creates the file as 0600; the mode is set before the rename, so the target's name
  // never shows the narrower one.
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  // The data must be on storage before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (error == 0) error = SyncFile(fd);
  // Closes after a failure too, but keeps the earlier error.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) == 0) return 0;
  if (error == 0) error = errno;
  // Only failures get here; the error is already saved, so unlink may change errno.
  unlink(temporary.c_str());
  return error;
}

int WriteOwnerOnlyFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  size_t written = 0;
  int error = WriteAll(fd, bytes, written);
  if (error == 0) error = SyncFile(fd);
  close(fd);
  return error;
}

int RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0 ? 0 : errno;
}

int IsOwnerOnly(const std::string& path, bool& ownerOnly) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno;
  // 077 covers group and others: 0600 leaves 0 and passes, 0640 leaves 040 and does not.
  ownerOnly = (status.st_mode & 077) == 0;
  return 0;
}

LockResult LockForProcessLife(const std::string& path, const std::string& holderText, int& error) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  const bool writable = fd >= 0;
  if (!writable) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return LockResult::kUnavailable;
  }
  // LOCK_NB makes a held lock fail at once instead of waiting; flock also takes an exclusive lock
  // on a read-only descriptor.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // The descriptor stays open: the lock lasts as long as the process.
    if (writable && ftruncate(fd, 0) == 0) {
      // An unnamed holder only makes a refused start say so.
      [[maybe_unused]] const ssize_t ignored = pwrite(fd, holderText.data(), holderText.size(), 0);
    }
    return LockResult::kHeld;
  }
  // Saved before close can change errno.
  error = errno;
  close(fd);
  // EWOULDBLOCK means another open of the file holds the lock; other errors mean that locking
  // itself failed.
  return error == EWOULDBLOCK ? LockResult::kHeldElsewhere : LockResult::kUnavailable;
}

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

std::string AbsolutePath(const std::string& path) {
  // The path need not exist, and symbolic links are not resolved.
  return std::filesystem::absolute(path).string();
}

}  // namespace ferrix
