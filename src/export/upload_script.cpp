#include "export/upload_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "db/jet.h"
#include "log/log.h"
#include "sysutil/file.h"
#include "sysutil/path.h"
#include "sysutil/text_codec.h"

namespace ferrix {
namespace {

// Lines wait in memory up to this much: a batch of marks needs far less; a
// resend, whose marks wait for its end, writes its lines out on the way.
constexpr size_t kWaitingBytes = 4 * 1024 * 1024;

// What a statement is, for a reader of the run log: its first three words
// ("Insert Into SellingTB").
std::string StatementHead(std::string_view statement) {
  constexpr size_t kLongestHead = 64;
  size_t end = 0;
  for (int word = 0; word < 3 && end < statement.size(); ++word) {
    end = statement.find_first_not_of(' ', end);
    end = std::min(statement.find_first_of(" (", end), statement.size());
  }
  return FromAnsi(statement.substr(0, std::min(end, kLongestHead)));
}

}  // namespace

UploadScript::~UploadScript() {
  if (fd_ >= 0) CloseFile(fd_);
}

void UploadScript::Write(const std::string& text) {
  if (fd_ >= 0 && path_ != target_) Close();
  if (fd_ < 0) Open();
  if (failure_) Fail(failure_);
  const std::string ansi = ToAnsi(text);
  if (static_cast<int64_t>(ansi.size()) > statementLimit_) RefuseLongLines(ansi);
  buffer_ += ansi;
  buffer_ += "\r\n";
  if (buffer_.size() < kWaitingBytes) return;
  if (writeOutGuard_) writeOutGuard_();
  WriteOut();
}

void UploadScript::RefuseLongLines(std::string_view ansi) const {
  for (size_t start = 0; start <= ansi.size();) {
    const size_t end = std::min(ansi.find("\r\n", start), ansi.size());
    const auto length = static_cast<int64_t>(end - start);
    if (length > statementLimit_) {
      throw Error(kValueTooLong, "statement of " + std::to_string(length) +
                                     " bytes, over MaxStatementBytes " +
                                     std::to_string(statementLimit_) + " (" +
                                     StatementHead(ansi.substr(start, end - start)) + ")");
    }
    start = end + 2;
  }
}

void UploadScript::Sync() {
  if (fd_ < 0) return;
  if (failure_) Fail(failure_);
  WriteOut();
  if (const int error = SyncFile(fd_)) Fail(error);
  // A backlog's script runs to gigabytes that only the compressor reads again:
  // letting the cache grow by all of it costs more time than the writing, and
  // crowds the till's databases out of memory.
  DropSyncedPages(fd_);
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
  if (const int closeError = CloseFile(fd_); closeError && !error) error = closeError;
  fd_ = -1;
  buffer_.clear();
  failure_ = 0;
  if (error) throw Error(error, std::strerror(error));
}

int64_t UploadScript::Length() {
  if (fd_ >= 0 && path_ == target_) return written_ + static_cast<int64_t>(buffer_.size());
  return std::max<int64_t>(FileSize(target_), 0);
}

// A cut within the buffer costs nothing; a cut below what was written out
// also clears a failed write, whose partial bytes lie beyond it.
void UploadScript::TruncateTo(int64_t length) {
  if (fd_ < 0 || path_ != target_) {
    const int error = TruncateFile(target_, length);
    if (error && error != ENOENT) Fail(error);
    return;
  }
  if (length >= written_ && !failure_) {
    buffer_.resize(static_cast<size_t>(length - written_));
    return;
  }
  // Buffered lines that could not be written out cannot be kept.
  if (length > written_) Fail(failure_);
  buffer_.clear();
  if (const int error = TruncateFile(fd_, length)) Fail(error);
  if (const int error = SyncFile(fd_)) Fail(error);
  written_ = length;
  failure_ = 0;
}

void UploadScript::Open() {
  path_ = target_;
  failure_ = 0;
  buffer_.clear();
  if (const int error = OpenForAppend(path_, fd_)) throw Error(error, std::strerror(error));
  written_ = std::max<int64_t>(FileSize(fd_), 0);
  SyncFolder();
}

void UploadScript::WriteOut() {
  size_t done = 0;
  const int error = WriteAll(fd_, buffer_, done);
  written_ += static_cast<int64_t>(done);
  buffer_.erase(0, done);
  if (error) Fail(error);
}

// The script's name in its folder must be as durable as its lines.
void UploadScript::SyncFolder() const {
  const std::string folder = Utf8FromPath(PathFromUtf8(path_).parent_path());
  if (const int error = ferrix::SyncFolder(folder)) throw Error(error, std::strerror(error));
}

void UploadScript::Fail(int error) {
  failure_ = error ? error : EIO;
  throw Error(failure_, std::strerror(failure_));
}

}  // namespace ferrix
