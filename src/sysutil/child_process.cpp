#include "sysutil/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "log/log.h"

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

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  // Nothing of ours (the single-instance lock above all) may outlive us in the child.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  posix_spawn_file_actions_addchdir_np(actions.get(), "/");
  const int error =
      posix_spawn(&id_, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (error != 0) throw Error(error, program + ": " + std::strerror(error));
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

}  // namespace ferrix
