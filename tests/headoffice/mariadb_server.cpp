/*
 * Runs a private MariaDB server for tests. The constructor creates a data directory under folder_,
 * starts the server as a child process and returns once a query succeeds, so a constructed object
 * accepts SQL at once. Execute and Rows both go through Client, which runs the command-line client
 * once per call over the server's socket; session state such as user variables therefore does not
 * carry over between calls.
 */
#include "mariadb_server.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "run_tool.h"

namespace ferrix::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr char kSbinServer[] = "/usr/sbin/mariadbd";

// Debian installs the server in /usr/sbin, which a plain user's PATH may lack.
std::string ServerProgram() {
  const std::string found = FindProgram("mariadbd");
  if (!found.empty()) return found;
  return access(kSbinServer, X_OK) == 0 ? kSbinServer : "";
}

}  // namespace

bool MariaDbServer::Installed() {
  return !ServerProgram().empty();
}

// socket_ is built from folder_, so folder_ must be declared before it in the class.
MariaDbServer::MariaDbServer() : socket_(folder_ / "mariadb.sock") {
  const std::string data = folder_ / "data";
  // Temporary tables are named after the server's process id, which test
  // programs in namespaces of their own share; so each server has its own.
  const std::string tmpdir = "--tmpdir=" + (folder_ / "tmp");
  std::filesystem::create_directory(folder_ / "tmp");
  // The normal method gives root an empty password instead of tying it to a system account, which
  // lets Client log in with just --user=root.
  const ToolResult install =
      RunTool(FindProgram("mariadb-install-db"),
              {"--no-defaults", "--datadir=" + data, "--auth-root-authentication-method=normal",
               "--user=root", "--skip-test-db", tmpdir});
  if (install.status != 0) throw std::runtime_error("mariadb-install-db failed: " + install.err);
  server_ = std::make_unique<Child>(
      ServerProgram(),
      std::vector<std::string>{"--no-defaults", "--datadir=" + data, "--socket=" + socket_,
                               "--skip-networking", "--user=root", tmpdir,
                               "--pid-file=" + (folder_ / "mariadb.pid"),
                               "--log-error=" + (folder_ / "error.log")},
      EnvironmentWithDisplay(""), folder_ / "server.out", folder_ / "server.err");
  WaitUntilReady();
}

void MariaDbServer::WaitUntilReady() const {
  const auto end = std::chrono::steady_clock::now() + seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    // The wait doubles as the pause between attempts, and a server that has exited is reported
    // with its log instead of using up the 30 seconds.
    if (server_->Wait(milliseconds(100))) {
      throw std::runtime_error("mariadbd ended: " + ReadFile(folder_ / "error.log"));
    }
    try {
      Client("", "SELECT 1");
      return;
    } catch (const std::runtime_error&) {
      // not accepting connections yet
    }
  }
  throw std::runtime_error("mariadbd did not answer within 30 s");
}

std::string MariaDbServer::Client(const std::string& database, const std::string& sql) const {
  // --no-defaults has to come first to be recognised; it keeps the machine's option files from
  // changing the result.
  std::vector<std::string> args{"--no-defaults",
                                "--socket=" + socket_,
                                "--user=root",
                                "--default-character-set=utf8mb4",
                                "--batch",
                                "--raw",
                                "--skip-column-names"};
  if (!database.empty()) args.push_back("--database=" + database);
  args.push_back("--execute=" + sql);
  const ToolResult result = RunTool(FindProgram("mariadb"), args);
  if (result.status != 0) throw std::runtime_error("mariadb client: " + result.err);
  return result.out;
}

void MariaDbServer::Execute(const std::string& database, const std::string& sql) const {
  Client(database, sql);
}

// Splits the output at newlines, with columns left tab-separated: SELECT 1, 2 yields one string,
// "1\t2". No output gives an empty vector. Because of --raw, a newline inside a value also starts
// a new element.
std::vector<std::string> MariaDbServer::Rows(const std::string& database,
                                             const std::string& query) const {
  std::istringstream lines(Client(database, query));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

}  // namespace ferrix::test
