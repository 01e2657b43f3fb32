#include "sysutil/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sysutil/error.h"

extern char** environ;

namespace ferrix {
namespace {

constexpr int kStatusLost = -1;  // neither a normal exit nor a signal

// posix_spawn's file actions, released on every path.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// A pipe that holds input, its writing end closed, for a child's standard input.
class InputPipe {
 public:
  explicit InputPipe(const std::string& input) {
    if (pipe2(fds_, O_CLOEXEC) != 0) throw Error(errno, std::string("pipe: ") + std::strerror(errno));
    const ssize_t written = input.empty() ? 0 : write(fds_[1], input.data(), input.size());
    close(fds_[1]);
    fds_[1] = -1;
    if (written != static_cast<ssize_t>(input.size())) {
      close(fds_[0]);
      throw Error(EMSGSIZE, "standard input of a child: " + std::to_string(input.size()) + " bytes");
    }
  }
  ~InputPipe() { close(fds_[0]); }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;
  int readEnd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& input) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The input waits in the pipe before the child starts: a child that ends
  // at once can then never make our write fail.
  const InputPipe stdinPipe(input);
  SpawnActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), stdinPipe.readEnd(), 0);
  posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  // Nothing of ours (the single-instance lock above all) may outlive us in the child.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  posix_spawn_file_actions_addchdir_np(actions.get(), "/");
  pid_t id = 0;
  const int error = posix_spawn(&id, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (error != 0) throw Error(error, program + ": " + std::strerror(error));
  id_ = id;
}

bool ChildProcess::HasEnded() {
  if (status_) return true;
  int status = 0;
  const pid_t reaped = waitpid(id_, &status, WNOHANG);
  if (reaped == id_) {
    status_ = status;
  } else if (reaped < 0 && errno == ECHILD) {
    status_ = kStatusLost;  // reaped elsewhere: the status is gone, so no success
  }
  return status_.has_value();
}

bool ChildProcess::Succeeded() const {
  return status_ && WIFEXITED(*status_) && WEXITSTATUS(*status_) == 0;
}

std::string ChildProcess::EndText() const {
  if (!status_) return "still running";
  if (WIFEXITED(*status_)) return "exit status " + std::to_string(WEXITSTATUS(*status_));
  if (WIFSIGNALED(*status_)) return "ended by signal " + std::to_string(WTERMSIG(*status_));
  return "exit status unknown";
}

}  // namespace ferrix
