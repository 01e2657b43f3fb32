// Programs such as gzip.exe and wput2.exe are found and ended by executable
// name among all the processes in sight, so tests that run or watch one take
// turns: each name has its own lock file under /tmp per process namespace.
// Test programs that run in namespaces of their own (isolated_main.cpp)
// therefore never wait for each other.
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
