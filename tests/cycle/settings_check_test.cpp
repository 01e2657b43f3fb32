// "ferrix --check" of the real ferrix against the loopback FTP server: one
// line per check, exit 0 only when all pass; the shop's folder, its databases
// and the server are the same afterwards.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cycle_helpers.h"
#include "support/ftp_server_process.h"
#include "support/program_folder.h"
#include "support/sqlite_file.h"
#include "support/temp_folder.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// How the check names the SQLite backend.
std::string Sqlite() {
  // This is the version of the library the test itself runs with, so the expected lines hold only
  // while ferrix reports the same one.
  return std::string("SQLite ") + sqlite3_libversion();
}

const char kUser[] = "ferrix";
const char kPassword[] = "Pw-7Qz@x";

// A server that takes connections and never says a word.
class SilentServer {
 public:
  // Port 0, left by the zeroed address, lets the system pick a free port, and getsockname reads
  // back which one it was.
  SilentServer() {
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(socket_, reinterpret_cast<sockaddr*>(&address), size);
    // No accept follows: the system completes the handshake for connections in the backlog, so a
    // client connects and then waits for a greeting that never comes.
    listen(socket_, 8);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(socket_); }
  // The destructor closes the socket, so a copy would close the same descriptor a second time.
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

enum class Server { kHealthy, kDown, kSilent };

// One state of the server and of ftp.ini, with the exit status and output expected for it. In
// ftpLines the word ACCOUNT stands for the user, host and port, since the port is known only once
// the test runs.
struct CheckCase {
  const char* name;
  Server server;
  const char* password;
  fs::perms ftpIniMode;
  bool folderOnServer;
  int status;
  // The last three lines: ftp.ini's, the login's and the folder's.
  std::vector<std::string> ftpLines;
};

// GoogleTest finds this overload by the parameter's type and prints the case's name in its
// messages instead of the raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.name;
}

// The mode in which ftp.ini is accepted; ReadableFtpIni adds read rights for group and others and
// expects a FAULT.
const fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

class SettingsCheck : public testing::TestWithParam<CheckCase> {
 protected:
  // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion returns from its function and
  // cannot be used in a constructor.
  SettingsCheck() {
    EXPECT_TRUE(MakeShop(folder_.path(), "--days 1 --sales-per-day 3"));
    // A date text that a run's opening would rewrite: a check leaves it.
    SqliteFile(folder_ / "data.mdb")
        .Execute(
            "UPDATE Selling SET rDate = '2009-3-14' WHERE S_ID = "
            "(SELECT min(S_ID) FROM Selling)");
  }

  // ResponseTimeout is far above ConnectTimeout, so a check of the silent server has to end by
  // ConnectTimeout. The mode is set after the text is written and so holds for the finished file.
  void WriteFtpIni(int port, const std::string& password, fs::perms mode) const {
    const std::string path = folder_ / "ftp.ini";
    WriteFile(path, "[FTP]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(port) +
                        "\r\nUser=" + kUser + "\r\nPassword=" + password +
                        "\r\nConnectTimeout=1\r\nResponseTimeout=600\r\n");
    fs::permissions(path, mode);
  }

  ProgramFolder folder_;
  TempFolder serverRoot_;
};

TEST_P(SettingsCheck, OneLinePerCheckAndNothingChanges) {
  const CheckCase& c = GetParam();
  // As locals, both servers are destroyed before the fixture's folders, so the FTP server does not
  // outlive its root folder.
  std::optional<FtpServerProcess> ftp;
  std::optional<SilentServer> silent;
  // kDown keeps this port, on which nothing listens; the other two kinds replace it with the port
  // of the server they start.
  int port = ClosedPort();
  if (c.server == Server::kHealthy) port = ftp.emplace(serverRoot_.path(), kUser, kPassword).port();
  if (c.server == Server::kSilent) port = silent.emplace().port();
  // This one file is what HealthyServer's "lists 1 files" counts.
  if (c.folderOnServer) {
    fs::create_directory(serverRoot_ / "FX_s1");
    WriteFile(serverRoot_ / "FX_s1/20240105_093000_1234.gz", "sent before");
  }
  WriteFtpIni(port, c.password, c.ftpIniMode);
  // Both snapshots come after ftp.ini and the server's folder are set up; taken earlier, the
  // test's own writes would look like changes made by the check.
  const auto shop = Snapshot(folder_.path());
  const auto server = Snapshot(serverRoot_.path());

  const RunResult run = folder_.Run(folder_.Ferrix(), {"--check"});

  EXPECT_EQ(run.status, c.status) << "-1: the check outlived its time limit\n" << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  // Fatal, since the lines up to index 7 are read below.
  ASSERT_EQ(lines.size(), 8u) << run.out;
  EXPECT_EQ(lines[0], "ok     config.ini: shop folder /FX_s1, trade name 데모식당");
  EXPECT_EQ(lines[2],
            "ok     iniUPLOAD.ini: UploadType 0: the FTP control first, the uploader as fallback");
  // The 3 comes from one day with three sales in the fixture's shop; the Employee_Item count is
  // left open by matching only the start.
  EXPECT_THAT(lines[3], StartsWith("ok     data.mdb: " + Sqlite() +
                                   ", pending rows: Selling 3, Employee_Item "));
  EXPECT_THAT(lines[4], StartsWith("ok     config.mdb: " + Sqlite() + ", pending rows: Credit2 "));
  EXPECT_EQ(lines[5], "ok     outgo.mdb: " + Sqlite() + ", opens");
  const std::string account = std::string(kUser) + " at 127.0.0.1:" + std::to_string(port);
  std::vector<std::string> expected = c.ftpLines;
  for (std::string& line : expected) {
    if (const size_t at = line.find("ACCOUNT"); at != line.npos) line.replace(at, 7, account);
  }
  ASSERT_EQ(expected.size(), 3u);
  // The line for ftp.ini is the second of the eight, while the login and the folder come last.
  // Only the starts are compared, so details may follow an error text.
  EXPECT_THAT(lines[1], StartsWith(expected[0]));
  EXPECT_THAT(lines[6], StartsWith(expected[1]));
  EXPECT_THAT(lines[7], StartsWith(expected[2]));
  // The case's own password is searched for, so the rejected one of WrongPassword must stay out of
  // the output too.
  EXPECT_THAT(run.out, Not(HasSubstr(c.password)));
  EXPECT_EQ(Snapshot(folder_.path()), shop) << "the check changed the program folder";
  EXPECT_EQ(Snapshot(serverRoot_.path()), server) << "the check changed the server";
  // For ShopFolderMissingIsNotCreated this fails if the check makes the folder that it could not
  // list.
  EXPECT_EQ(fs::exists(serverRoot_ / "FX_s1"), c.folderOnServer);
}

// A refused ftp.ini keeps the login from being tried, and a failed login does the same for the
// folder, yet each still prints its line, so the positions stay fixed. The names become part of
// the test names and therefore must be unique, with no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Check, SettingsCheck,
    testing::Values(
        CheckCase{"HealthyServer",
                  Server::kHealthy,
                  kPassword,
                  kOwnerOnly,
                  true,
                  0,
                  {"ok     ftp.ini: ACCOUNT, plain FTP (Secure=0), connect timeout 1 s",
                   "ok     FTP login: ACCOUNT", "ok     FTP folder: /FX_s1 lists 1 files"}},
        CheckCase{"WrongPassword",
                  Server::kHealthy,
                  "Wrong-4Kd@y",
                  kOwnerOnly,
                  true,
                  1,
                  {"ok     ftp.ini: ACCOUNT", "FAULT  FTP login: ACCOUNT: Login denied",
                   "FAULT  FTP folder: not tried: no login"}},
        CheckCase{"ServerDown",
                  Server::kDown,
                  kPassword,
                  kOwnerOnly,
                  false,
                  1,
                  {"ok     ftp.ini: ACCOUNT", "FAULT  FTP login: ACCOUNT: Couldn't connect",
                   "FAULT  FTP folder: not tried: no login"}},
        CheckCase{"ServerSilentBeyondConnectTimeout",
                  Server::kSilent,
                  kPassword,
                  kOwnerOnly,
                  false,
                  1,
                  {"ok     ftp.ini: ACCOUNT", "FAULT  FTP login: ACCOUNT: Timeout was reached",
                   "FAULT  FTP folder: not tried: no login"}},
        CheckCase{"ShopFolderMissingIsNotCreated",
                  Server::kHealthy,
                  kPassword,
                  kOwnerOnly,
                  false,
                  1,
                  {"ok     ftp.ini: ACCOUNT", "ok     FTP login: ACCOUNT",
                   "FAULT  FTP folder: /FX_s1 cannot be listed: "}},
        CheckCase{"ReadableFtpIni",
                  Server::kHealthy,
                  kPassword,
                  kOwnerOnly | fs::perms::group_read | fs::perms::others_read,
                  true,
                  1,
                  {"FAULT  ftp.ini: FTP 설정 파일 권한 오류 ... ",
                   "FAULT  FTP login: not tried: config.ini or ftp.ini cannot be used",
                   "FAULT  FTP folder: not tried: no login"}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// config.ini's own faults, each on config.ini's line; the other checks go on.
TEST(SettingsCheckConfig, ConfigIniFaultsAreItsLine) {
  // The last two texts keep a usable SvrDbName, so that the bad number is the only fault
  // config.ini's line can report.
  const std::pair<const char*, const char*> cases[] = {
      {"[경영자]\r\nSvrDbName=\r\n",
       "FAULT  config.ini: [경영자] SvrDbName is empty: no run starts"},
      {"[경영자]\r\nSvrDbName=demo/../../notashop\r\n",
       "FAULT  config.ini: [경영자] SvrDbName is no plain folder name (it holds /, \\, .. or a "
       "control character): no run starts"},
      {"[경영자]\r\nSvrDbName=s1\r\n[Log]\r\nLogKeepDays=90일\r\n",
       "FAULT  config.ini: [Log] LogKeepDays 90일 is no number of days: logs are kept"},
      {"[경영자]\r\nSvrDbName=s1\r\n[Script]\r\nMaxStatementBytes=1MB\r\n",
       "FAULT  config.ini: [Script] MaxStatementBytes 1MB is no number of bytes from 1024 to "
       "268435456: 1048576 is used"},
  };
  for (const auto& [config, line] : cases) {
    ProgramFolder folder;
    ASSERT_TRUE(MakeShop(folder.path(), "--empty"));
    folder.WriteConfig(config);

    const RunResult run = folder.Run(folder.Ferrix(), {"--check"});

    // Status 1 is also expected for a setting that does not stop a run: with LogKeepDays 90일 a run
    // keeps its logs and goes on, but the check still counts a fault.
    EXPECT_EQ(run.status, 1) << config;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 8u) << run.out;
    EXPECT_EQ(lines[0], line);
    // A good line for a later check shows that the fault in config.ini did not end the checking.
    EXPECT_EQ(lines[5], "ok     outgo.mdb: " + Sqlite() + ", opens");
  }
}

// A database that [ODBC] of config.ini sends through ODBC says so, with its
// driver; the others still open by SQLite.
TEST(SettingsCheckOdbc, SaysWhichBackendAndDriverOpenedEachFile) {
  ProgramFolder folder;
  ASSERT_TRUE(MakeShop(folder.path(), "--empty"));
  // The value is itself a connection string with equals signs in it, so the key has to end at the
  // first one. SQLite3 is the name under which the driver must be registered with the machine's
  // ODBC driver manager.
  folder.WriteConfig(
      "[경영자]\r\nSvrDbName=s1\r\n[ODBC]\r\n"
      "data.mdb=Driver=SQLite3;Database={path}\r\n");

  // No FTP server is started here and the exit status is not looked at; only the database lines
  // count.
  const std::vector<std::string> lines = Lines(folder.Run(folder.Ferrix(), {"--check"}).out);

  ASSERT_EQ(lines.size(), 8u);
  // The version after "SQLite " is left open, unlike in the lines built with Sqlite(), because the
  // driver may bring another library version than the test's.
  EXPECT_THAT(lines[3], StartsWith("ok     data.mdb: ODBC, SQLite "));
  EXPECT_THAT(lines[3], HasSubstr(" through sqlite3odbc"));
  EXPECT_THAT(lines[3], HasSubstr(", pending rows: Selling 0, Employee_Item 0"));
  EXPECT_THAT(lines[4], StartsWith("ok     config.mdb: " + Sqlite() + ", pending rows: "));
}

}  // namespace
}  // namespace ferrix::test
