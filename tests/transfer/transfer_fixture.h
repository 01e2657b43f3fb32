// A program folder with the settings the run cycle hands the transports, a
// compressed script in AutoLoadData, ftp.ini, and readers for the logs and
// the stored transport.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "transfer/upload.h"

namespace ferrix::test {

inline const char kUser[] = "ferrix";
inline const char kPassword[] = "s3cret@Pw";  // "@" must survive in a URL

class TransferTest : public ::testing::Test {
 protected:
  TransferTest();
  ~TransferTest() override;

  // Error reports go to the daily log of the program folder, as in a "-debug"
  // run.
  void EnableDebugReports() const;

  std::string WorkFolder() const { return program_ / "AutoLoadData"; }
  // Writes WorkFolder()/baseName.gz and gives its path.
  std::string MakeCompressedScript(const std::string& baseName, const std::string& bytes);

  // ftp.ini for the loopback server; extraLines go into section [FTP].
  void WriteFtpIni(int port, const std::string& extraLines = "", mode_t mode = 0600);
  void WriteFtpIniText(const std::string& text, mode_t mode);

  // Texts of the run log without their time stamps, in order.
  std::vector<std::string> RunLog() const;
  std::string TransferLog() const;   // as UTF-8
  int32_t StoredUploadType() const;  // -9 when nothing is stored

  TempFolder program_;
  TransferSettings run_;

 private:
  std::vector<int32_t> storedUploadTypes_;
};

// Keeps files in a folder from being deleted while it lives: a folder without
// write permission, or for root an immutable one. active() is false where
// neither is possible.
class UndeletableFolder {
 public:
  explicit UndeletableFolder(const std::string& folder);
  ~UndeletableFolder();
  UndeletableFolder(const UndeletableFolder&) = delete;
  UndeletableFolder& operator=(const UndeletableFolder&) = delete;

  bool active() const { return active_; }

 private:
  std::string folder_;
  bool asRoot_;
  bool active_;
};

// Bytes that do not compress to themselves by accident.
std::string SampleBytes(size_t size);

}  // namespace ferrix::test
