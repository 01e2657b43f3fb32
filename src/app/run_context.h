// The process-wide record of settings, paths, flags and counters, filled at
// start-up and read by every subsystem.
#pragma once

#include <cstdint>
#include <string>

namespace ferrix {

struct RunContext {
  std::string ProgramFolder;  // folder of the executable, no trailing separator
  int32_t DebugLevel = 0;     // 4 with "-debug"
  int32_t TwipsPerPixelX = 0;
  int32_t TwipsPerPixelY = 0;
  bool QuietMode = false;
  std::string ServerDbName;
  std::string Group;
  std::string Sangho;
  std::string Chairman;
  std::string ConfigIniPath;
  std::string UploadIniPath;
  std::string ConfigDbPath;
  std::string DataDbPath;
  std::string ScriptPath;
  std::string LogPath;
  std::string InetLogPath;
  std::string DateFrom;  // "YYYY-MM-DD"
  std::string DateTo;
  bool ResendPeriod = false;
  int32_t UploadType = 0;
};

RunContext& Ctx();

}  // namespace ferrix
