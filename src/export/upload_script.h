// The upload script of the run, kept open while it is written. Each text is
// appended as WriteText would append it (CP949, then CR LF); Sync puts what
// was written on stable storage, which marking a row waits for.
#pragma once

#include <cstdio>
#include <string>

namespace ferrix {

class UploadScript {
 public:
  UploadScript() = default;
  ~UploadScript();
  UploadScript(const UploadScript&) = delete;
  UploadScript& operator=(const UploadScript&) = delete;

  // Appends text + CR LF to the file at ScriptPath, opened (created) on first
  // use. Raises ferrix::Error; after a failed write or sync every later call
  // fails too until Close, so nothing written after a gap can be marked.
  void Write(const std::string& text);
  // fflush + fsync. Raises ferrix::Error.
  void Sync();
  // Syncs and closes. Raises ferrix::Error; the file is closed regardless.
  void Close();

 private:
  void Open();
  void SyncFolder() const;
  [[noreturn]] void Fail(int error);

  std::FILE* file_ = nullptr;
  std::string path_;
  int failure_ = 0;  // errno of the first failure since the file was opened
};

// The one upload script of the process.
UploadScript& Script();

}  // namespace ferrix
