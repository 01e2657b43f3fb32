// The loopback test FTP server (tools/ftp_server.py) as a child process.
#pragma once

#include <sys/types.h>

#include <string>

namespace ferrix::test {

class FtpServerProcess {
 public:
  // mode: one of the modes of tools/ftp_server.py (healthy, refuse-store, stall, drop, ...).
  FtpServerProcess(const std::string& root, const std::string& user, const std::string& password,
                   const std::string& mode = "healthy");
  ~FtpServerProcess();
  FtpServerProcess(const FtpServerProcess&) = delete;
  FtpServerProcess& operator=(const FtpServerProcess&) = delete;

  int port() const { return port_; }

 private:
  pid_t id_ = 0;
  int port_ = 0;
};

// A loopback port that nothing listens on.
int ClosedPort();

}  // namespace ferrix::test
