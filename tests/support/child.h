// Programs started by the tests, with their standard output and error in
// files, and the environment they get.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ferrix::test {

class Child {
 public:
  // Starts program with args; stdout and stderr go to the two files.
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& environment, const std::string& outPath,
        const std::string& errPath);
  ~Child();  // ends (SIGTERM, then SIGKILL) and reaps a child that still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // The exit status (128 + signal when killed), or nothing while it runs after limit.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// This process's environment with DISPLAY set to display, or without DISPLAY
// when display is empty.
std::vector<std::string> EnvironmentWithDisplay(const std::string& display);

// The path of an installed program, or empty.
std::string FindProgram(const std::string& name);

}  // namespace ferrix::test
