// Whole runs of the real ferrix against a faulty server, with the real gzip,
// the real wput as wput2.exe and pyftpdlib: after the fault, and after the
// next clean run, no partial file stands under a final name and every script
// arrives whole, once.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cycle_helpers.h"
#include "log/log.h"
#include "support/ftp_server_process.h"
#include "support/process_name_lock.h"
#include "support/program_folder.h"
#include "sysutil/process.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Each;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

const char kUser[] = "ferrix";
const char kPassword[] = "Pw-9Rt@z";
// Large enough, compressed, to be cut short by a stall or a drop (the test
// server takes one 64 KiB chunk first).
std::string PendingScript() {
  std::string script;
  uint32_t state = 2463534242u;
  for (int line = 0; line < 6000; ++line) {
    script += "Insert Into A ('";
    for (int i = 0; i < 8; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08x", state);
      script += hex;
    }
    script += "');\r\n";
  }
  return script + "# END #\r\n";
}
const std::string kPendingScript = PendingScript();
const char kPendingName[] = "20240105_093000_가게.txt";
// The real wput retries without end by default; here it gives up at once, so
// that a fault costs seconds, not the uploader's five minutes.
const char kQuickWput[] = "retry_count = 1\nwait_retry = 1\ntimeout = 20\n";

struct ServerFault {
  const char* name;
  const char* mode;     // of tools/ftp_server.py
  bool killWhenStored;  // the run is killed once a final name shows on the server
};

void PrintTo(const ServerFault& fault, std::ostream* out) {
  *out << fault.name;
}

class ServerFaultRun : public testing::TestWithParam<ServerFault> {
 protected:
  ServerFaultRun() {
    EXPECT_TRUE(MakeShop(folder_.path(), "--trade-name 가게 --days 1 --sales-per-day 3"));
    fs::create_symlink(FindProgram("gzip"), folder_ / "gzip.exe");
    fs::create_symlink(FindProgram("wput"), folder_ / "wput2.exe");
    fs::create_directory(folder_ / "AutoLoadData");
    WriteFile(folder_ / ("AutoLoadData/" + std::string(kPendingName)), ToAnsi(kPendingScript));
    WriteFile(wputrc_, kQuickWput);
    setenv("WPUTRC", wputrc_.c_str(), 1);
  }
  ~ServerFaultRun() override {
    unsetenv("WPUTRC");
    for (int32_t id; (id = IsProcessExist("wput2.exe", ReportProcessLookup)) > 0;) KillProcess(id);
  }

  void WriteFtpIni(int port, int responseTimeout) const {
    const std::string path = folder_ / "ftp.ini";
    WriteFile(path, "[FTP]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\nUser=" +
                        kUser + "\r\nPassword=" + kPassword +
                        "\r\nConnectTimeout=2\r\nStallTimeout=1\r\nResponseTimeout=" +
                        std::to_string(responseTimeout) + "\r\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }

  std::string ShopFolder() const { return serverRoot_ / "FX_s1"; }

  // The scripts under final names on the server, as text; a file that does
  // not decompress whole shows as "partial: " + its name.
  std::vector<std::string> ServerScripts() const {
    static const std::regex kFinalName(R"(\d{8}_\d{6}_-?\d+(_2)?\.gz)");
    std::vector<std::string> scripts;
    if (!fs::is_directory(ShopFolder())) return scripts;
    for (const auto& entry : fs::directory_iterator(ShopFolder())) {
      const std::string name = entry.path().filename().string();
      if (!std::regex_match(name, kFinalName)) continue;
      const std::optional<std::string> text = Gunzipped(entry.path().string());
      scripts.push_back(text ? FromAnsi(*text) : "partial: " + name);
    }
    return scripts;
  }

  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_ / "AutoLoadData")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  void RunKilledOnceStored() const {
    Child run = folder_.Start(folder_.Ferrix(), {}, "");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ServerScripts().empty() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(run.pid(), SIGKILL);
    run.Wait(std::chrono::seconds(10));
  }

  ProgramFolder folder_;  // first: holds the turn for gzip.exe
  ProcessNameLock uploaderLock_{"wput2.exe"};
  TempFolder serverRoot_;
  const std::string wputrc_ = folder_ / "wputrc";
};

TEST_P(ServerFaultRun, NoPartialFileUnderAFinalNameAndEveryScriptArrivesOnce) {
  const ServerFault& fault = GetParam();
  {
    const FtpServerProcess server(serverRoot_.path(), kUser, kPassword, fault.mode);
    // Long enough for the kill to land while the client waits for the rename's reply.
    WriteFtpIni(server.port(), fault.killWhenStored ? 30 : 2);
    if (fault.killWhenStored) {
      RunKilledOnceStored();
    } else {
      folder_.Run(folder_.Ferrix(), {});
    }
    const std::vector<std::string> afterFault = ServerScripts();
    EXPECT_THAT(afterFault, Each(EndsWith("# END #\r\n")));
    EXPECT_THAT(afterFault, Each(testing::Not(StartsWith("partial: "))));
    EXPECT_LE(afterFault.size(), 1u) << "at most the older script, once";
  }

  const FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port(), 2);
  const RunResult clean = folder_.Run(folder_.Ferrix(), {});

  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_THAT(ServerScripts(), UnorderedElementsAre(kPendingScript,
                                                    AllOf(StartsWith("Insert Into SellingTB ("),
                                                          EndsWith("# END #\r\n"))));
  EXPECT_THAT(WorkFiles(), IsEmpty());
  EXPECT_EQ(IsProcessExist("wput2.exe", ReportProcessLookup), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, ServerFaultRun,
    testing::Values(ServerFault{"TransferStalls", "stall", false},
                    ServerFault{"SessionDropsPartway", "drop", false},
                    ServerFault{"StoreRefused", "refuse-store", false},
                    ServerFault{"KilledAfterTheServerStoredTheFile", "silent-rename", true},
                    ServerFault{"RenameRefused", "refuse-rename", false}),
    [](const testing::TestParamInfo<ServerFault>& info) { return info.param.name; });

}  // namespace
}  // namespace ferrix::test
