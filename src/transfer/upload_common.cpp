#include "transfer/upload_common.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "sysutil/clock.h"

namespace ferrix {
namespace {

const size_t kStampLength = 15;  // YYYYMMDD_hhmmss of a script name

// The first count characters of a UTF-8 text (all of it when shorter).
std::string Utf8Prefix(const std::string& text, size_t count) {
  size_t end = 0;
  for (size_t taken = 0; end < text.size() && taken < count; ++taken) {
    do {
      ++end;
    } while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
  }
  return text.substr(0, end);
}

}  // namespace

UploadNames::UploadNames(const std::string& folder, const std::string& aFileName,
                         const std::string& suffix)
    : localPath(folder + "/" + aFileName + ".gz"),
      remoteFolder("/FX_" + Ctx().ServerDbName),
      // The tick count reads as a signed number: negative from 2^31 on.
      remoteName(Utf8Prefix(aFileName, kStampLength) + "_" +
                 std::to_string(static_cast<int32_t>(TickCount())) + suffix),
      startText(aFileName + ".gz → " + remoteFolder + "/" + remoteName) {}

IniFileScope::IniFileScope(const std::string& path) {
  Ini().SetFile(path);
}

IniFileScope::~IniFileScope() {
  Ini().SetFile(Ctx().ConfigIniPath);
}

void SwitchUploadType() {
  IniFileScope uploadIni(Ctx().UploadIniPath);
  Ini().WriteValue("Upload", "UploadType", Value((Ctx().UploadType + 1) % 2));
}

void DeleteUploadedFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) throw Error(errno, path + ": " + std::strerror(errno));
}

void ReportUploadError(const std::string& procedure, const std::string& aFileName, int statement,
                       const std::exception& error) {
  const auto* raised = dynamic_cast<const Error*>(&error);
  ReportStandard("frmFerrix", procedure, "(aFileName:=" + aFileName + ")",
                 Failure{statement, raised ? raised->code() : 0, error.what()});
}

}  // namespace ferrix
