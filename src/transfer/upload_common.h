// What the two transports share: the names of one upload, the look for a copy
// the server already holds, the switch of the stored transport after a
// failure, and their error reports.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "log/log.h"
#include "transfer/ftp_control.h"
#include "transfer/ftp_settings.h"

namespace ferrix {

// Names of one upload of the compressed script folder/aFileName.gz.
struct UploadNames {
  // suffix ends the remote name: ".gz" or "_2.gz".
  UploadNames(const std::string& folder, const std::string& aFileName, const std::string& suffix);

  std::string localPath;
  std::string remoteFolder;   // "/FX_" + server folder name
  std::string stamp;          // first 15 characters of aFileName
  std::string remoteName;     // stamp, "_", signed tick count, suffix
  std::string temporaryName;  // what the server holds until the whole file is there
  std::string startText;      // aFileName.gz → remote folder/remote name
};

// Size of a local file; -1 when it cannot be read.
int64_t LocalSize(const std::string& path);

// Sets the control's properties, opens the session and prepares the remote
// folder. Raises ferrix::Error.
void OpenControl(FtpControl& ctlFTP, const FtpSettings& settings, const UploadNames& names);

// The final name under which the server already holds this script whole: its
// stamp with either transport's ending, at the local size. A run killed after
// the server stored a file, before the local copy was deleted, leaves one.
// Empty when there is none or the folder cannot be listed.
std::string StoredCopy(FtpControl& ctlFTP, const UploadNames& names, int64_t localSize);

// The run-log line of a file the server already holds.
void LogStoredCopy(const std::string& procedure, const UploadNames& names,
                   const std::string& storedName);

// Points the shared settings accessor at path, and back at config.ini when it
// goes out of scope.
class IniFileScope {
 public:
  explicit IniFileScope(const std::string& path);
  ~IniFileScope();
  IniFileScope(const IniFileScope&) = delete;
  IniFileScope& operator=(const IniFileScope&) = delete;
};

// Stores the other transport as the first choice of the next attempt, computed
// from the UploadType the run read at its start. Raises ferrix::Error.
void SwitchUploadType();

// Raises ferrix::Error when the file cannot be deleted, after a run-log line:
// the file is then found on the server by the next run, not sent again.
void DeleteUploadedFile(const std::string& procedure, const std::string& path);

// The line after a transport's "Failure!": why nothing was sent, in the run
// log of every run, not only debug runs.
void LogFailureReason(const std::string& procedure, const std::string& reason);

// The standard error report of a transport procedure.
void ReportUploadError(const std::string& procedure, const std::string& aFileName, int statement,
                       const std::exception& error);

}  // namespace ferrix
