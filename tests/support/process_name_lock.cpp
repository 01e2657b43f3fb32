#include "support/process_name_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace ferrix::test {

namespace {

// Names are looked up within one process namespace, so that is what a lock
// guards: tests in namespaces of their own never wait for each other.
std::string ProcessNamespace() {
  char target[64] = {};
  const ssize_t size = readlink("/proc/self/ns/pid", target, sizeof target - 1);
  if (size <= 0) return "";
  std::string name(target, static_cast<size_t>(size));  // "pid:[4026531836]"
  std::erase_if(name, [](char c) { return c < '0' || c > '9'; });
  return "-" + name;
}

}  // namespace

ProcessNameLock::ProcessNameLock(const std::string& exeName)
    : fd_(open(("/tmp/ferrix-" + exeName + ProcessNamespace() + ".lock").c_str(),
               O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
  flock(fd_, LOCK_EX);
}

ProcessNameLock::~ProcessNameLock() {
  close(fd_);
}

}  // namespace ferrix::test
