// Programs such as gzip.exe and wput2.exe are found and ended by executable
// name machine-wide, so tests that run or watch one take turns: each name has
// its own lock file under /tmp.
#pragma once

#include <string>

namespace ferrix::test {

class ProcessNameLock {
 public:
  explicit ProcessNameLock(const std::string& exeName);  // waits for its turn
  ~ProcessNameLock();
  ProcessNameLock(const ProcessNameLock&) = delete;
  ProcessNameLock& operator=(const ProcessNameLock&) = delete;

 private:
  int fd_;
};

}  // namespace ferrix::test
