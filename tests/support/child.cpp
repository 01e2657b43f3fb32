/*
 * Runs a program with its output sent to files and tracks it until its exit status is collected.
 * The constructor spawns it, Wait polls for its end, and the destructor ends and reaps what Wait
 * has not. status_ joins them: once it is set, the pid has been reaped and must not be signalled
 * or waited for again, since the system may give it to another process.
 */
#include "support/child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ferrix::test {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int StatusOf(int waitStatus) {
  // An exit with 3 gives 3; a death by SIGKILL (9) gives 128 + 9 = 137.
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment, const std::string& outPath,
             const std::string& errPath) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = environment;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The pointer vectors are temporaries that live until the call returns; the texts they point
  // into belong to argv and envp, which must stay unchanged meanwhile.
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, Pointers(argv).data(),
                             Pointers(envp).data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
}

Child::~Child() {
  if (status_) return;
  kill(pid_, SIGTERM);
  if (Wait(std::chrono::seconds(5))) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::optional<int> Child::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!status_) {
    int waitStatus = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so even a zero limit checks once before
    // giving up.
    if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) {
      status_ = StatusOf(waitStatus);
    } else if (std::chrono::steady_clock::now() >= end) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return status_;
}

std::vector<std::string> EnvironmentWithDisplay(const std::string& display) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    // Only a match at position 0 drops an entry, so WAYLAND_DISPLAY=... stays.
    if (std::string(*entry).rfind("DISPLAY=", 0) != 0) environment.emplace_back(*entry);
  }
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  return environment;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace ferrix::test
