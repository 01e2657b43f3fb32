// The main of every Linux test program. Ferrix finds and ends gzip.exe and
// wput2.exe by name across the machine, so tests that run them would have to
// take turns. When it may (as root), a test program runs in its own process
// and mount namespaces instead, with a /proc of its own: it sees only its own
// processes and runs beside the others. Otherwise it runs as it is, and the
// name locks (process_name_lock.h) make it wait for its turn.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int RunTests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

int ExitStatusOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Set in the environment of the test program started inside the namespaces.
constexpr char kInside[] = "FERRIX_TEST_NAMESPACES";

// The first process of the new namespace: mounts its /proc, starts the test
// program again in a child and reaps every orphan meanwhile, as an init does.
// When it ends, the kernel ends whatever the tests left running. The program
// is started again because its executable would otherwise still be seen
// through the old namespace's mounts, with their paths (in a chroot, paths
// from outside it).
[[noreturn]] void BeInit(const std::string& self, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    std::perror("mount /proc");
    _exit(1);
  }
  const pid_t tests = fork();
  if (tests == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv(kInside, "1", 1);
    execv(self.c_str(), argv);
    std::perror(self.c_str());
    _exit(127);
  }
  for (int status = 0;;) {
    const pid_t ended = wait(&status);
    if (ended == tests || ended < 0) _exit(ended < 0 ? 1 : ExitStatusOf(status));
  }
}

std::string ExecutablePath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// Mounts stay private to the namespace, so the /proc mounted later is never
// seen outside. In a chroot "/" is no mount point; /proc alone is kept
// private then. Only after that are the tests' processes numbered anew.
bool EnterOwnNamespaces() {
  const auto keepPrivate = [](const char* mountPoint) {
    return mount(nullptr, mountPoint, nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  };
  return unshare(CLONE_NEWNS) == 0 && (keepPrivate("/") || keepPrivate("/proc")) &&
         unshare(CLONE_NEWPID) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (getenv(kInside)) {
    unsetenv(kInside);
    return RunTests(argc, argv);
  }
  const std::string self = ExecutablePath();  // as seen before the namespaces change
  if (self.empty() || !EnterOwnNamespaces()) return RunTests(argc, argv);
  const pid_t init = fork();
  if (init < 0) return RunTests(argc, argv);
  if (init == 0) BeInit(self, argv);
  int status = 0;
  while (waitpid(init, &status, 0) < 0) {
    if (errno != EINTR) _exit(1);
  }
  // _exit: the /proc in sight is the namespace's now, where this process has
  // no entry, and the leak checker's exit hook would fail to read it.
  _exit(ExitStatusOf(status));
}
