#include "export/upload_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "app/run_context.h"
#include "log/log.h"
#include "sysutil/text_codec.h"

namespace ferrix {

UploadScript::~UploadScript() {
  if (file_) std::fclose(file_);
}

void UploadScript::Write(const std::string& text) {
  if (file_ && path_ != Ctx().ScriptPath) Close();
  if (!file_) Open();
  if (failure_) Fail(failure_);
  const std::string bytes = ToAnsi(text) + "\r\n";
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno);
}

void UploadScript::Sync() {
  if (!file_) return;
  if (failure_) Fail(failure_);
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) Fail(errno);
}

void UploadScript::Close() {
  if (!file_) return;
  int error = failure_;
  if (!error && (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0)) error = errno;
  if (std::fclose(std::exchange(file_, nullptr)) != 0 && !error) error = errno;
  failure_ = 0;
  if (error) throw Error(error, std::strerror(error));
}

void UploadScript::Open() {
  path_ = Ctx().ScriptPath;
  failure_ = 0;
  file_ = std::fopen(path_.c_str(), "ab");
  if (!file_) {
    const int error = errno;
    throw Error(error, std::strerror(error));
  }
  SyncFolder();
}

// The script's name in its folder must be as durable as its lines.
void UploadScript::SyncFolder() const {
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const int synced = fsync(fd);
  const int error = errno;
  close(fd);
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
