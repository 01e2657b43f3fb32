#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "log/log.h"
#include "support/ftp_server_process.h"
#include "sysutil/clock.h"
#include "transfer/upload.h"
#include "transfer/upload_common.h"
#include "transfer_fixture.h"

namespace ferrix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

const char kShortTimeouts[] = "ConnectTimeout=2\r\nResponseTimeout=1\r\nStallTimeout=1\r\n";

class UploadInetTest : public TransferTest {
 protected:
  TempFolder serverRoot_;
};

using UploadNamesTest = TransferTest;

TEST_F(UploadNamesTest, RemoteNameTakesFifteenCharactersAndTheSignedTickCount) {
  const struct {
    const char* aFileName;
    uint32_t tick;
    const char* suffix;
    const char* remoteName;
  } cases[] = {
      {"20240105_093000_extra", 7, ".gz", "20240105_093000_7.gz"},
      {"x", 0xFFFFFFFFu, "_2.gz", "x_-1_2.gz"},
      {"가나다라마바사아자차카타파하거너", 0, ".gz", "가나다라마바사아자차카타파하거_0.gz"},
  };
  for (const auto& c : cases) {
    SetTickSource([&c] { return c.tick; });
    const UploadNames names("/work", c.aFileName, c.suffix);
    EXPECT_EQ(names.remoteName, c.remoteName);
    EXPECT_EQ(names.localPath, "/work/" + std::string(c.aFileName) + ".gz");
    EXPECT_EQ(names.startText, std::string(c.aFileName) + ".gz → /FX_shop1/" + c.remoteName);
  }
}

class UploadInetSendTest : public UploadInetTest,
                           public ::testing::WithParamInterface<const char*> {};

// The tick count at 2^31 + 5 reads as a negative number in the remote name.
TEST_P(UploadInetSendTest, StoresTheFileUnderItsRemoteNameAndDeletesIt) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword, GetParam());
  WriteFtpIni(server.port());
  const std::string bytes = SampleBytes(200000);
  const std::string local = MakeCompressedScript("20240105_093000_extra", bytes);
  SetTickSource([] { return 0x80000005u; });

  EXPECT_TRUE(UploadFileINet(WorkFolder(), "20240105_093000_extra"));

  EXPECT_EQ(ReadFile(serverRoot_ / "FX_shop1/20240105_093000_-2147483643.gz"), bytes);
  EXPECT_THAT(FileNames(serverRoot_ / "FX_shop1"), ElementsAre("20240105_093000_-2147483643.gz"));
  EXPECT_FALSE(std::filesystem::exists(local));
  EXPECT_THAT(RunLog(),
              ElementsAre("UploadFileINet - Start ... 20240105_093000_extra.gz → "
                          "/FX_shop1/20240105_093000_-2147483643.gz",
                          "UploadFileINet - Response ... Code: 226, Info: 전송 완료 (200000 bytes)",
                          "UploadFileINet - Success & Kill " + local));
  EXPECT_EQ(StoredUploadType(), -9);
  EXPECT_EQ(Ini().File(), Ctx().ConfigIniPath);
  const std::string transferLog = TransferLog();
  EXPECT_THAT(transferLog, HasSubstr("> PASS ****"));
  EXPECT_THAT(transferLog, HasSubstr("< 226 Transfer complete."));
  EXPECT_THAT(transferLog, HasSubstr("> RNTO /FX_shop1/20240105_093000_-2147483643.gz"));
  EXPECT_THAT(transferLog, Not(HasSubstr(kPassword)));
}

// A server that cannot tell a file's size is taken at its confirmation.
INSTANTIATE_TEST_SUITE_P(Servers, UploadInetSendTest, ::testing::Values("healthy", "no-size"));

// "Failure!", then the line that says why, and no password in it.
void ExpectFailureWithReason(const std::vector<std::string>& runLog) {
  ASSERT_GE(runLog.size(), 2u);
  EXPECT_EQ(runLog[runLog.size() - 2], "UploadFileINet - Failure!");
  EXPECT_THAT(runLog.back(), StartsWith("UploadFileINet - Failure reason ... "));
  EXPECT_GT(runLog.back().size(), std::string("UploadFileINet - Failure reason ... ").size());
  EXPECT_THAT(runLog.back(), Not(HasSubstr(kPassword)));
}

struct FailureCase {
  const char* name;
  const char* mode;  // server behaviour; nullptr: no server listens
  const char* serverPassword;
  int32_t uploadTypeAtStart;
  const char* evidence;  // in the transfer log: why it failed
  size_t bytes = 200000;
  const char* extraSettings = "";
};

class UploadInetFailureTest : public UploadInetTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UploadInetFailureTest, KeepsTheFileAndSwitchesTheTransport) {
  const FailureCase& c = GetParam();
  std::unique_ptr<FtpServerProcess> server;
  if (c.mode)
    server =
        std::make_unique<FtpServerProcess>(serverRoot_.path(), kUser, c.serverPassword, c.mode);
  WriteFtpIni(server ? server->port() : ClosedPort(),
              std::string(kShortTimeouts) + c.extraSettings);
  const std::string bytes = SampleBytes(c.bytes);
  const std::string local = MakeCompressedScript("20240105_093000", bytes);
  Ctx().UploadType = c.uploadTypeAtStart;
  ConfigureDebugLog(Ctx().ProgramFolder, 4);  // error reports too must not carry the password

  EXPECT_FALSE(UploadFileINet(WorkFolder(), "20240105_093000"));

  EXPECT_EQ(ReadFile(local), bytes);
  // Nothing under a final name, and what arrived in part is deleted again.
  EXPECT_THAT(FileNames(serverRoot_ / "FX_shop1"), ElementsAre());
  const auto runLog = RunLog();
  ASSERT_FALSE(runLog.empty());
  EXPECT_THAT(runLog.front(), HasSubstr("UploadFileINet - Start ... 20240105_093000.gz → "));
  ExpectFailureWithReason(runLog);
  for (const std::string& line : runLog) EXPECT_THAT(line, Not(HasSubstr("완료")));
  EXPECT_EQ(StoredUploadType(), (c.uploadTypeAtStart + 1) % 2);
  EXPECT_EQ(Ini().File(), Ctx().ConfigIniPath);
  const std::string transferLog = TransferLog();
  EXPECT_THAT(transferLog, HasSubstr(c.evidence));
  EXPECT_THAT(transferLog, Not(HasSubstr(kPassword)));
  EXPECT_THAT(ReadFile(Ctx().LogPath), Not(HasSubstr(kPassword)));
  EXPECT_THAT(ReadFile(DefaultLogPath()), Not(HasSubstr(kPassword)));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, UploadInetFailureTest,
    ::testing::Values(
        FailureCase{"WrongPassword", "healthy", "other-password", 0, "< 530"},
        FailureCase{"ServerDown", nullptr, kPassword, 0, "! (7) "},
        FailureCase{"StoreRefused", "refuse-store", kPassword, 1, "< 550 Store refused."},
        // More than the socket buffers take: the send itself stalls.
        FailureCase{"StallsMidTransfer", "stall", kPassword, 0, "Operation too slow", 16000000},
        // All in the socket buffers: the confirmation never comes.
        FailureCase{"NeverConfirms", "stall", kPassword, 0, "response timeout"},
        FailureCase{"AnswersNonsense", "garbage", kPassword, 0, "response timeout"},
        FailureCase{"StoresAShorterFile", "short-store", kPassword, 0, "< 213 100000"},
        FailureCase{"DropsTheSessionPartway", "drop", kPassword, 0, "! (55) ", 16000000},
        FailureCase{"RefusesTheRename", "refuse-rename", kPassword, 0, "< 550 Rename refused."},
        // Within the stall limit, but 100,000 bytes at 2,000 bytes/s would
        // take 50 s: the deadline of 1 s + 100,000 / 20,000 s ends it.
        FailureCase{"TricklesPastTheDeadline", "trickle", kPassword, 0, "! (28) ", 100000,
                    "MinSendRate=20000\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadInetTest, SecureSettingNeverLogsInWithoutTls) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port(), std::string("Secure=1\r\n") + kShortTimeouts);
  MakeCompressedScript("20240105_093000", SampleBytes(1000));

  EXPECT_FALSE(UploadFileINet(WorkFolder(), "20240105_093000"));

  const std::string transferLog = TransferLog();
  EXPECT_THAT(transferLog, HasSubstr("> AUTH TLS"));
  EXPECT_THAT(transferLog, Not(HasSubstr("PASS")));
  ExpectFailureWithReason(RunLog());
}

struct StoredCase {
  const char* name;
  const char* storedName;  // in the shop's server folder beforehand
  size_t storedBytes;      // of the 3,000 local bytes
  bool sendsAgain;
};

class UploadInetStoredTest : public UploadInetTest,
                             public ::testing::WithParamInterface<StoredCase> {};

// A run killed after the server stored a script, before the local copy was
// deleted, leaves it on the server: the next attempt deletes it locally
// instead of sending it a second time.
TEST_P(UploadInetStoredTest, ScriptTheServerHoldsWholeIsNotSentAgain) {
  const StoredCase& c = GetParam();
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  const std::string bytes = SampleBytes(3000);
  const std::string local = MakeCompressedScript("20240105_093000_shop", bytes);
  std::filesystem::create_directory(serverRoot_ / "FX_shop1");
  WriteFile(serverRoot_ / "FX_shop1/" + c.storedName, bytes.substr(0, c.storedBytes));
  SetTickSource([] { return 77u; });

  EXPECT_TRUE(UploadFileINet(WorkFolder(), "20240105_093000_shop"));

  EXPECT_FALSE(std::filesystem::exists(local));
  const auto onServer = FileNames(serverRoot_ / "FX_shop1");
  const auto runLog = RunLog();
  if (c.sendsAgain) {
    EXPECT_THAT(onServer, UnorderedElementsAre("20240105_093000_77.gz", c.storedName));
    EXPECT_EQ(ReadFile(serverRoot_ / "FX_shop1/20240105_093000_77.gz"), bytes);
    EXPECT_THAT(runLog, ElementsAre(StartsWith("UploadFileINet - Start ... "),
                                    StartsWith("UploadFileINet - Response ... Code: 226"),
                                    "UploadFileINet - Success & Kill " + local));
  } else {
    EXPECT_THAT(onServer, ElementsAre(c.storedName));
    EXPECT_THAT(runLog, ElementsAre(StartsWith("UploadFileINet - Start ... "),
                                    "UploadFileINet - Already on server ... /FX_shop1/" +
                                        std::string(c.storedName),
                                    "UploadFileINet - Success & Kill " + local));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, UploadInetStoredTest,
    ::testing::Values(StoredCase{"ByTheControl", "20240105_093000_12.gz", 3000, false},
                      StoredCase{"ByTheUploader", "20240105_093000_-5_2.gz", 3000, false},
                      StoredCase{"Shorter", "20240105_093000_12.gz", 2999, true},
                      StoredCase{"OfAnotherStamp", "20240105_093001_12.gz", 3000, true},
                      StoredCase{"UnderATemporaryName", "20240105_093000_12.gz.part", 3000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The server has the file: one success line, the leftover is reported.
TEST_F(UploadInetTest, FileThatCannotBeDeletedStillCountsAsSent) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  ConfigureDebugLog(Ctx().ProgramFolder, 4);
  UndeletableFolder keep(WorkFolder());
  if (!keep.active()) GTEST_SKIP() << "cannot protect a folder from deletions here";

  EXPECT_TRUE(UploadFileINet(WorkFolder(), "20240105_093000"));

  EXPECT_THAT(RunLog(), ElementsAre(StartsWith("UploadFileINet - Start ... "),
                                    StartsWith("UploadFileINet - Response ... "),
                                    "UploadFileINet - Success & Kill " + local,
                                    StartsWith("UploadFileINet - Delete failed ... " + local)));
  EXPECT_THAT(ReadFile(DefaultLogPath()),
              HasSubstr("]E)frmFerrix->UploadFileINet(aFileName:=20240105_093000)[Erl:=9]"));
  EXPECT_EQ(StoredUploadType(), -9);
}

TEST_F(UploadInetTest, MissingLocalFileFailsWithItsErrorReport) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  ConfigureDebugLog(Ctx().ProgramFolder, 4);

  EXPECT_FALSE(UploadFileINet(WorkFolder(), "20240105_093000"));

  EXPECT_THAT(
      ReadFile(DefaultLogPath()),
      HasSubstr("]E)frmFerrix->UploadFileINet(aFileName:=20240105_093000)[Erl:=4](Eno:=26)"));
  ExpectFailureWithReason(RunLog());
  EXPECT_EQ(StoredUploadType(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(serverRoot_ / "FX_shop1"));
}

}  // namespace
}  // namespace ferrix::test
