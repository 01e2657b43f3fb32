// The FTP control of the main window, on libcurl: set the properties, open a
// session, prepare the remote folder, send a file, read the reply, close. The
// control writes its own transfer log (commands and replies) into LogFile,
// with the password masked.
//
// A send stores under a temporary name that the head office ignores
// (TemporaryName) and gives the file its final name only once the server holds
// all of it, so a cut-short send never leaves a partial file under a final name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ferrix {

// Every wait on the server is bounded, so a dead or stalled server ends in an
// error rather than a hang.
struct FtpTimeouts {
  long connectSeconds = 20;   // to open the connection
  long responseSeconds = 60;  // for any one server reply
  long stallSeconds = 60;     // a transfer slower than 1 byte/s for this long
  // A send may take responseSeconds + its size / minSendRate seconds at most,
  // so a link that trickles just above the stall limit cannot hold the run.
  long minSendRate = 8192;  // bytes per second
};

// The name a send stores under until the server holds the whole file.
std::string TemporaryName(const std::string& remoteName);

class FtpControl {
 public:
  FtpControl();
  ~FtpControl();
  FtpControl(const FtpControl&) = delete;
  FtpControl& operator=(const FtpControl&) = delete;

  // Properties, set before OpenSession.
  std::string LogFile;
  std::string Server;
  std::string RemoteFolder;
  std::string UserName;
  std::string Password;
  int32_t Port = 21;
  bool Secure = false;  // explicit FTPS (AUTH TLS) for commands and data
  FtpTimeouts Timeouts;
  bool CreateMissingFolders = true;  // a folder that cannot be entered is created

  // Each operation raises ferrix::Error (code: libcurl's CURLcode) when it fails.
  void OpenSession();
  // Later sends store into folder; a missing folder is created.
  void PrepareFolder(const std::string& folder);
  // Stores under TemporaryName(remoteName), then as ConfirmStored.
  void SendFile(const std::string& localPath, const std::string& remoteName);
  // Renames a file that was stored under temporaryName (by this control or by
  // another uploader) to remoteName, when the server holds localSize bytes or
  // cannot tell; otherwise, or when the rename fails, deletes it.
  void ConfirmStored(const std::string& temporaryName, const std::string& remoteName,
                     int64_t localSize);
  // Holds "완료" only when the server confirmed the last send and, where it can
  // tell, stores a file of the local file's size under its final name.
  const std::string& ReplyText() const { return replyText_; }
  int32_t ReplyCode() const { return replyCode_; }
  // Names in the prepared folder.
  std::vector<std::string> ListFolder();
  // Size of a file in the prepared folder; -1 when the server cannot tell.
  int64_t FileSize(const std::string& name);
  void CloseSession();

 private:
  struct Session;  // the libcurl handle, kept out of this header

  void Ask(const std::string& path);
  bool Store(std::FILE* file, int64_t size, const std::string& name);
  void Rename(const std::string& temporaryName, const std::string& remoteName, int64_t localSize);
  void Quote(const std::vector<std::string>& commands);
  void Settle(const std::string& temporaryName, const std::function<void()>& step);
  void DeleteQuietly(const std::string& name);
  void Perform(const std::string& path);
  [[noreturn]] void Fail(long code, const std::string& description) const;

  std::unique_ptr<Session> session_;
  std::string folder_;  // where sends store, ends in "/"
  std::string replyText_;
  int32_t replyCode_ = 0;
};

// A line for the transfer log without the password: not as the PASS argument,
// not inside a URL, not echoed back by a server.
std::string Masked(std::string line, const std::string& password);

// Percent-encoding for FTP URLs, so that no name or password can change what
// a URL means: every character but letters, digits and "-._~"; the path form
// keeps the slashes between segments.
std::string UrlEscaped(const std::string& text);
std::string UrlEscapedPath(const std::string& path);

}  // namespace ferrix
