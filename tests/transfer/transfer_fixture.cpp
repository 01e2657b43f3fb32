#include "transfer_fixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/ini_accessor.h"
#include "log/log.h"
#include "sysutil/clock.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {

// ftp.ini is read as the run cycle reads it.
TransferTest::TransferTest() {
  std::filesystem::create_directory(WorkFolder());
  const IniAccessor ftpIni(program_ / "ftp.ini");
  run_ = TransferSettings{
      .ProgramFolder = program_.path(),
      .LogPath = program_ / "20240105U.log",
      .InetLogPath = program_ / "20240105INet.log",
      .ServerDbName = "shop1",
      .SentRecordPath = program_ / "SentFiles.dat",
      .UploadType = 0,
      .FtpIni = {ftpIni.File(),
                 [ftpIni](const std::string& key) {
                   return ftpIni.ReadValue("FTP", key, Value("")).Text();
                 }},
      .StoreUploadType = [this](int32_t type) { storedUploadTypes_.push_back(type); },
  };
  ConfigureDebugLog(program_.path(), 0);
}

TransferTest::~TransferTest() {
  SetTickSource({});
  ConfigureDebugLog("", 0);
}

void TransferTest::EnableDebugReports() const {
  ConfigureDebugLog(program_.path(), 4);
}

std::string TransferTest::MakeCompressedScript(const std::string& baseName,
                                               const std::string& bytes) {
  const std::string path = WorkFolder() + "/" + baseName + ".gz";
  WriteFile(path, bytes);
  return path;
}

void TransferTest::WriteFtpIni(int port, const std::string& extraLines, mode_t mode) {
  WriteFtpIniText("[FTP]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(port) +
                      "\r\nUser=" + kUser + "\r\nPassword=" + kPassword + "\r\n" + extraLines,
                  mode);
}

void TransferTest::WriteFtpIniText(const std::string& text, mode_t mode) {
  const std::string path = program_ / "ftp.ini";
  WriteFile(path, text);
  chmod(path.c_str(), mode);
}

std::vector<std::string> TransferTest::RunLog() const {
  std::istringstream lines(FromAnsi(ReadFile(run_.LogPath)));
  std::vector<std::string> texts;
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with('\r')) line.pop_back();
    const size_t stampEnd = line.find("] ");
    texts.push_back(stampEnd == std::string::npos ? line : line.substr(stampEnd + 2));
  }
  return texts;
}

std::string TransferTest::TransferLog() const {
  return FromAnsi(ReadFile(run_.InetLogPath));
}

int32_t TransferTest::StoredUploadType() const {
  return storedUploadTypes_.empty() ? -9 : storedUploadTypes_.back();
}

namespace {

bool SetImmutable(const std::string& folder, bool on) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (set) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return set;
}

}  // namespace

UndeletableFolder::UndeletableFolder(const std::string& folder)
    : folder_(folder),
      asRoot_(geteuid() == 0),
      active_(asRoot_ ? SetImmutable(folder, true) : chmod(folder.c_str(), 0555) == 0) {}

UndeletableFolder::~UndeletableFolder() {
  if (!active_) return;
  if (asRoot_) {
    SetImmutable(folder_, false);
  } else {
    chmod(folder_.c_str(), 0755);
  }
}

std::string SampleBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

}  // namespace ferrix::test
