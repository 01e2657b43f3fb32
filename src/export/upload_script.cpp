#include "export/upload_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "log/log.h"
#include "sysutil/text_codec.h"

namespace ferrix {
namespace {

// Lines wait in memory up to this much: a batch of marks needs far less; a
// resend, whose marks wait for its end, writes its lines out on the way.
constexpr size_t kWaitingBytes = 4 * 1024 * 1024;

}  // namespace

UploadScript::~UploadScript() {
  if (fd_ >= 0) ::close(fd_);
}

void UploadScript::Write(const std::string& text) {
  if (fd_ >= 0 && path_ != target_) Close();
  if (fd_ < 0) Open();
  if (failure_) Fail(failure_);
  buffer_ += ToAnsi(text);
  buffer_ += "\r\n";
  if (buffer_.size() >= kWaitingBytes) WriteOut();
}

void UploadScript::Sync() {
  if (fd_ < 0) return;
  if (failure_) Fail(failure_);
  WriteOut();
  if (fsync(fd_) != 0) Fail(errno);
}

void UploadScript::Close() {
  if (fd_ < 0) return;
  int error = failure_;
  if (!error) {
    try {
      Sync();
    } catch (const Error& e) {
      error = static_cast<int>(e.code());
    }
  }
  if (::close(fd_) != 0 && !error) error = errno;
  fd_ = -1;
  buffer_.clear();
  failure_ = 0;
  if (error) throw Error(error, std::strerror(error));
}

int64_t UploadScript::Length() {
  if (fd_ >= 0 && path_ == target_) return written_ + static_cast<int64_t>(buffer_.size());
  struct stat file{};
  return stat(target_.c_str(), &file) == 0 ? file.st_size : 0;
}

// A cut within the buffer costs nothing; a cut below what was written out
// also clears a failed write, whose partial bytes lie beyond it.
void UploadScript::TruncateTo(int64_t length) {
  if (fd_ < 0 || path_ != target_) {
    if (truncate(target_.c_str(), length) != 0 && errno != ENOENT) Fail(errno);
    return;
  }
  if (length >= written_ && !failure_) {
    buffer_.resize(static_cast<size_t>(length - written_));
    return;
  }
  // Buffered lines that could not be written out cannot be kept.
  if (length > written_) Fail(failure_);
  buffer_.clear();
  if (ftruncate(fd_, length) != 0 || fsync(fd_) != 0) Fail(errno);
  written_ = length;
  failure_ = 0;
}

void UploadScript::Open() {
  path_ = target_;
  failure_ = 0;
  buffer_.clear();
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    const int error = errno;
    throw Error(error, std::strerror(error));
  }
  struct stat file{};
  written_ = fstat(fd_, &file) == 0 ? file.st_size : 0;
  SyncFolder();
}

void UploadScript::WriteOut() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      buffer_.erase(0, done);
      written_ += static_cast<int64_t>(done);
      Fail(error);
    }
    done += static_cast<size_t>(n);
  }
  written_ += static_cast<int64_t>(done);
  buffer_.clear();
}

// The script's name in its folder must be as durable as its lines.
void UploadScript::SyncFolder() const {
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const int synced = fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) throw Error(error, std::strerror(error));
}

void UploadScript::Fail(int error) {
  failure_ = error ? error : EIO;
  throw Error(failure_, std::strerror(failure_));
}

UploadScript& Script() {
  static UploadScript script;
  return script;
}

}  // namespace ferrix
