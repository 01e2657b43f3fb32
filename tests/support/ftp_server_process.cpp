/*
 * Starts a Python FTP server, learns its port from the first line it prints, and kills it when the
 * object goes. The pipe serves only this start-up and is closed before the constructor returns.
 * ClosedPort works without the server and finds a port number by binding a socket for a moment.
 */
#include "support/ftp_server_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

extern char** environ;

namespace ferrix::test {
namespace {

// The first line the server writes: its port.
int ReadPort(int fd) {
  std::string line;
  char c = 0;
  // Each byte gets its own wait of up to 10 seconds; a time-out or end of file ends the line
  // early, and an empty line gives 0, meaning no port.
  pollfd waiting{fd, POLLIN, 0};
  while (poll(&waiting, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line.empty() ? 0 : std::stoi(line);
}

}  // namespace

FtpServerProcess::FtpServerProcess(const std::string& root, const std::string& user,
                                   const std::string& password, const std::string& mode) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const std::string python = "/usr/bin/python3";
  const std::string script = FERRIX_SOURCE_DIR "/tools/ftp_server.py";
  const char* argv[] = {python.c_str(),   script.c_str(), root.c_str(), user.c_str(),
                        password.c_str(), mode.c_str(),   nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const int error =
      posix_spawn(&id_, python.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a server that exits without printing causes end of file
  // instead of a full 10-second wait.
  close(pipeFds[1]);
  if (error == 0) port_ = ReadPort(pipeFds[0]);
  close(pipeFds[0]);
  if (error != 0) throw std::runtime_error("the test FTP server could not be started");
  if (port_ == 0) {
    // The destructor does not run when a constructor throws, so the process is reaped here.
    kill(id_, SIGKILL);
    waitpid(id_, nullptr, 0);
    throw std::runtime_error("the test FTP server gave no port");
  }
}

FtpServerProcess::~FtpServerProcess() {
  kill(id_, SIGKILL);
  waitpid(id_, nullptr, 0);
}

int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 lets the system pick a free port, which getsockname then reads back; listen is never
  // called.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace ferrix::test
