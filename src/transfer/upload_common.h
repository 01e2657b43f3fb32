// What the two transports share: the names of one upload, the switch of the
// stored transport after a failure, and their error reports.
#pragma once

#include <exception>
#include <string>

#include "log/log.h"

namespace ferrix {

// Names of one upload of the compressed script folder/aFileName.gz.
struct UploadNames {
  // suffix ends the remote name: ".gz" or "_2.gz".
  UploadNames(const std::string& folder, const std::string& aFileName, const std::string& suffix);

  std::string localPath;
  std::string remoteFolder;  // "/FX_" + server folder name
  std::string remoteName;    // first 15 characters, "_", signed tick count, suffix
  std::string startText;     // aFileName.gz → remote folder/remote name
};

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

// Raises ferrix::Error when the file cannot be deleted.
void DeleteUploadedFile(const std::string& path);

// The standard error report of a transport procedure.
void ReportUploadError(const std::string& procedure, const std::string& aFileName, int statement,
                       const std::exception& error);

}  // namespace ferrix
