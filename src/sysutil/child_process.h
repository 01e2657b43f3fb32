// A program started as our own child, without terminal, and watched without
// blocking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrix {

class ChildProcess {
 public:
  // Starts program with the arguments (after argv[0]) in the folder "/",
  // standard output on /dev/null and no other descriptor of ours. Standard
  // input reads input (at most a pipe's buffer, 64 KiB), then its end.
  // Raises ferrix::Error (code: the system's error number) when the program
  // cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input = "");

  int32_t id() const { return id_; }

  // True once the child has ended; its exit status is collected then, so it
  // does not linger as a zombie.
  bool HasEnded();

  // Ended by itself with exit status 0.
  bool Succeeded() const;

  // How it ended, for a log line: "exit status 3", "ended by signal 9", or
  // "still running".
  std::string EndText() const;

 private:
  int32_t id_ = 0;
  std::optional<int> status_;
};

}  // namespace ferrix
