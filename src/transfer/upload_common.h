// What the two transports share: the names of one upload, its run-log lines
// and error reports, the look for a copy the server already holds, and the
// two ways an upload ends.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "transfer/ftp_control.h"
#include "transfer/ftp_settings.h"
#include "transfer/upload.h"

namespace ferrix {

// Names of one upload of the compressed script folder/aFileName.gz.
struct UploadNames {
  // suffix ends the remote name: ".gz" or "_2.gz".
  UploadNames(const std::string& folder, const std::string& aFileName,
              const std::string& serverDbName, const std::string& suffix);

  std::string localPath;
  std::string remoteFolder;   // "/FX_" + server folder name
  std::string stamp;          // first 15 characters of aFileName
  std::string remoteName;     // stamp, "_", signed tick count, suffix
  std::string temporaryName;  // what the server holds until the whole file is there
  std::string startText;      // aFileName.gz → remote folder/remote name
};

// Size of a local file; -1 when it cannot be read.
int64_t LocalSize(const std::string& path);

// One upload by one transport procedure.
class Upload {
 public:
  Upload(const TransferSettings& run, std::string procedure, const std::string& folder,
         const std::string& aFileName, const std::string& suffix);

  const TransferSettings& run() const { return run_; }
  const UploadNames& names() const { return names_; }

  // procedure + " - " + text, into the run log.
  void Log(const std::string& text) const;
  // Why nothing was sent, in the run log of every run, not only debug runs.
  void LogFailureReason(const std::string& reason) const;
  // The standard error report of the procedure.
  void Report(int statement, const std::exception& error) const;

  // The FTP settings, or nullopt when ftp.ini cannot be used (the reason is in
  // the run log).
  std::optional<FtpSettings> ReadSettings() const;
  // Sets the control's properties, opens the session and prepares the remote
  // folder. Raises ferrix::Error.
  void OpenControl(FtpControl& ctlFTP, const FtpSettings& settings) const;
  // True, after a run-log line, when the server already holds this script
  // whole under a final name: its stamp with either transport's ending, at
  // the local size. A run killed after the server stored a file, before the
  // local copy was deleted, leaves one, and so does a local copy that could
  // not be deleted. False when there is none or the folder cannot be listed.
  bool AlreadyOnServer(FtpControl& ctlFTP, int64_t localSize) const;

  // The end of an upload the server holds: the success line, then the local
  // copy is deleted. One that cannot be deleted is reported (statement) and
  // stays; the next run finds it on the server and deletes it without sending
  // it again. So the file counts as sent: always true.
  bool Succeed(int statement) const;
  // The end of an upload that did not reach the server: "Failure!", why, and
  // the other transport stored as the first choice of the next attempt (a
  // failed store is reported under statement). Always false.
  bool Fail(const std::string& reason, int statement) const;

 private:
  const TransferSettings& run_;
  const std::string procedure_;
  const std::string aFileName_;
  const UploadNames names_;
};

}  // namespace ferrix
