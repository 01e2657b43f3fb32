// A MariaDB server of a test's own: a fresh data folder under /tmp, reached
// only through its socket there (no network), with the server's default
// settings, ended with the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/temp_folder.h"

namespace ferrix::test {

class MariaDbServer {
 public:
  static bool Installed();

  MariaDbServer();  // throws std::runtime_error when the server does not come up
  MariaDbServer(const MariaDbServer&) = delete;
  MariaDbServer& operator=(const MariaDbServer&) = delete;

  const std::string& socket() const { return socket_; }

  // Runs one or more statements; database may be empty. Throws
  // std::runtime_error with the client's message when one fails.
  void Execute(const std::string& database, const std::string& sql) const;
  // The rows of a query, each as its values separated by tabs.
  std::vector<std::string> Rows(const std::string& database, const std::string& query) const;

 private:
  std::string Client(const std::string& database, const std::string& sql) const;
  void WaitUntilReady() const;

  TempFolder folder_;
  std::string socket_;
  std::unique_ptr<Child> server_;  // ended (SIGTERM) before folder_ is removed
};

}  // namespace ferrix::test
