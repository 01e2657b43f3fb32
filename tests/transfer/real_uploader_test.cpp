// Both transports against the real wput (linked as wput2.exe, as in an
// installation) and the loopback pyftpdlib server.
#include <filesystem>
#include <future>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/log.h"
#include "support/ftp_server_process.h"
#include "support/process_name_lock.h"
#include "sysutil/clock.h"
#include "sysutil/process.h"
#include "transfer/upload.h"
#include "transfer_fixture.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

std::string SystemWput() {
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::string path = std::string(folder) + "/wput";
    if (fs::exists(path)) return path;
  }
  return "";
}

class RealUploaderTest : public TransferTest {
 protected:
  RealUploaderTest() {
    if (!wput_.empty()) fs::create_symlink(wput_, program_ / "wput2.exe");
  }
  ~RealUploaderTest() override {
    for (int32_t id; (id = IsProcessExist("wput2.exe", ReportProcessLookup)) > 0;) KillProcess(id);
  }

  const std::string wput_ = SystemWput();
  TempFolder serverRoot_;

 private:
  ProcessNameLock lock_{"wput2.exe"};
};

class ShopFolderTest : public RealUploaderTest,
                       public ::testing::WithParamInterface<const char*> {};

// SvrDbName is read from CP949 and sent in UTF-8 by both transports, so both
// store into one folder, whatever letters and blanks the name holds.
TEST_P(ShopFolderTest, BothTransportsStoreIntoTheSameFolder) {
  if (wput_.empty()) GTEST_SKIP() << "wput is not installed";
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  run_.ServerDbName = GetParam();
  const std::string control = SampleBytes(70000), uploader = SampleBytes(90000);
  MakeCompressedScript("20240105_093000_a", control);
  MakeCompressedScript("20240105_093001_b", uploader);

  EXPECT_TRUE(UploadFileINet(run_, WorkFolder(), "20240105_093000_a"));
  EXPECT_TRUE(UploadFileWPUT(run_, WorkFolder(), "20240105_093001_b"));

  const std::string folder = "FX_" + std::string(GetParam());
  EXPECT_THAT(NamesIn(serverRoot_.path()), ElementsAre(folder));
  const auto stored = NamesIn(serverRoot_ / folder);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_THAT(stored[0], MatchesRegex("20240105_093000_[0-9-]+\\.gz"));
  EXPECT_THAT(stored[1], MatchesRegex("20240105_093001_[0-9-]+_2\\.gz"));
  EXPECT_EQ(ReadFile(serverRoot_ / folder + "/" + stored[0]), control);
  EXPECT_EQ(ReadFile(serverRoot_ / folder + "/" + stored[1]), uploader);
  EXPECT_THAT(NamesIn(WorkFolder()), ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(Names, ShopFolderTest, ::testing::Values("shop1", "한글가게", "a shop"),
                         [](const auto& info) { return std::to_string(info.index); });

// A hanging uploader runs under the name the transport watches, shows no
// password in the process list, and is ended at the limit; the part it
// stored never gets a final name.
TEST_F(RealUploaderTest, StalledUploaderIsVisibleByNameAndEnded) {
  if (wput_.empty()) GTEST_SKIP() << "wput is not installed";
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword, "stall");
  WriteFtpIni(server.port());
  const std::string local = MakeCompressedScript("20240105_093000", SampleBytes(16000000));

  auto upload = std::async(std::launch::async, [this] {
    return UploadFileWPUT(run_, WorkFolder(), "20240105_093000", UploaderLimits{4000, 100, 20});
  });
  int32_t seen = 0;
  for (int tries = 0; tries < 300 && seen <= 0; ++tries) {
    seen = IsProcessExist("wput2.exe", ReportProcessLookup);
    if (seen <= 0) SleepMs(10);
  }
  ASSERT_GT(seen, 0) << "no process named wput2.exe while the upload ran";
  const std::string commandLine = ReadFile("/proc/" + std::to_string(seen) + "/cmdline");
  EXPECT_THAT(commandLine, Not(HasSubstr(kPassword)));
  EXPECT_THAT(commandLine, Not(HasSubstr("ftp://")));

  EXPECT_FALSE(upload.get());

  EXPECT_EQ(IsProcessExist("wput2.exe", ReportProcessLookup), 0);
  EXPECT_TRUE(fs::exists(local));
  for (const std::string& name : NamesIn(serverRoot_ / "FX_shop1")) {
    EXPECT_TRUE(name.ends_with(".part")) << name;
  }
  EXPECT_EQ(RunLog().back(), "UploadFileWPUT - Failure reason ... timed out after 4000 ms");
}

}  // namespace
}  // namespace ferrix::test
