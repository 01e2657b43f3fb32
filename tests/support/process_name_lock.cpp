#include "support/process_name_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ferrix::test {

ProcessNameLock::ProcessNameLock(const std::string& exeName)
    : fd_(open(("/tmp/ferrix-" + exeName + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
  flock(fd_, LOCK_EX);
}

ProcessNameLock::~ProcessNameLock() {
  close(fd_);
}

}  // namespace ferrix::test
