// The two upload transports of the run cycle. Each sends one compressed
// script folder/aFileName.gz into the shop's folder on the FTP server, deletes
// it when the server has it, and otherwise keeps it and stores the other
// transport as the first choice of the next attempt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "transfer/ftp_settings.h"

namespace ferrix {

// What the transports need of the run, handed in by the run cycle.
struct TransferSettings {
  std::string ProgramFolder;   // holds the external uploader wput2.exe
  std::string LogPath;         // the run log
  std::string InetLogPath;     // the FTP control's transfer log
  std::string ServerDbName;    // the shop's folder on the server is "/FX_" + ServerDbName
  std::string SentRecordPath;  // the record of sent files (transfer/sent_record.h)
  int32_t UploadType = 0;      // the transport tried first, as read before this file
  FtpIniSource FtpIni;
  // Stores the transport to try first next time (iniUPLOAD.ini). May raise
  // ferrix::Error.
  std::function<void(int32_t uploadType)> StoreUploadType;
};

// Through the FTP control.
bool UploadFileINet(const TransferSettings& run, const std::string& folder,
                    const std::string& aFileName);

// How long the external uploader may take, and how its end is watched.
struct UploaderLimits {
  uint32_t waitMs = 300000;  // the uploader's time to finish
  uint32_t pollMs = 500;     // pause between look-ups
  int killTries = 20;        // attempts to end uploaders that outlived waitMs
};

// Through the external uploader wput2.exe of the program folder, started as
// our child: it succeeds only when it ends in time with exit status 0.
bool UploadFileWPUT(const TransferSettings& run, const std::string& folder,
                    const std::string& aFileName, const UploaderLimits& limits = UploaderLimits());

}  // namespace ferrix
