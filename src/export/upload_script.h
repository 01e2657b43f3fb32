// The upload script of the run, kept open while it is written. Each text is
// appended as WriteText would append it (CP949, then CR LF). The lines wait in
// memory until Sync writes them out and puts them on stable storage, which
// marking their rows waits for: a run cut short leaves in the file only lines
// whose marks were about to be set, not a batch still being read. TruncateTo
// takes back the statements of rows whose marks did not stand.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace ferrix {

class UploadScript {
 public:
  UploadScript() = default;
  ~UploadScript();
  UploadScript(const UploadScript&) = delete;
  UploadScript& operator=(const UploadScript&) = delete;

  // The script that the later calls work on; one still open at another path is
  // closed by the next Write.
  void SetPath(const std::string& path) { target_ = path; }
  const std::string& Path() const { return target_; }

  // Called before waiting lines are written out ahead of a Sync because too
  // many wait in memory, so that the caller can first journal whose lines they
  // are; empty: none. May raise, and the write then fails.
  void SetWriteOutGuard(std::function<void()> guard) { writeOutGuard_ = std::move(guard); }

  // The longest line (statement) Write takes, in bytes of the script's code
  // page; none until set.
  void SetStatementLimit(int64_t bytes) { statementLimit_ = bytes; }

  // Appends text + CR LF to the script, opened (created) on first
  // use. Raises ferrix::Error; after a failed write or sync every later call
  // fails too until the file is cut back before the gap or closed, so nothing
  // written after a gap can be marked. A text with a line longer than the
  // statement limit is not written: kValueTooLong (db/jet.h) is raised, and
  // the script stays as it was.
  void Write(const std::string& text);
  // Writes out what waits, then fsync. Raises ferrix::Error.
  void Sync();
  // Syncs and closes. Raises ferrix::Error; the file is closed regardless.
  void Close();

  // Bytes of the script so far, buffered ones included.
  int64_t Length();
  // Cuts the script back to length bytes (a length taken with Length) and
  // syncs it. Raises ferrix::Error.
  void TruncateTo(int64_t length);

 private:
  void Open();
  // Raises kValueTooLong for the first line of ansi longer than the limit.
  void RefuseLongLines(std::string_view ansi) const;
  void WriteOut();
  void SyncFolder() const;
  [[noreturn]] void Fail(int error);

  std::string target_;
  int64_t statementLimit_ = std::numeric_limits<int64_t>::max();
  std::function<void()> writeOutGuard_;
  int fd_ = -1;
  std::string path_;  // of the open file
  std::string buffer_;  // written after the first written_ bytes of the file
  int64_t written_ = 0;
  int failure_ = 0;  // errno of the first failure since the file was opened
};

// The longest value that can stand in a statement of limit bytes: a character
// takes no less than a quarter of its bytes in memory (UTF-8) in the script's
// code page (a "?" for one of four bytes), so a longer value cannot fit.
constexpr int64_t LongestValueFor(int64_t statementLimit) {
  return statementLimit * 4;
}

}  // namespace ferrix
