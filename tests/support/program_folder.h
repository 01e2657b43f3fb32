// A temporary program folder for end-to-end runs: the real ferrix and
// ferrix_probe (the same program with a run cycle that reports the run
// context), linked or copied in, since both find their folder from their own
// executable. A run of ferrix ends or waits for any gzip.exe it can see, so
// program folders in one process namespace take turns with each other and
// with other tests there that run a gzip.exe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/child.h"
#include "support/process_name_lock.h"
#include "support/temp_folder.h"

namespace ferrix::test {

struct RunResult {
  int status = -1;  // -1: still running after the time limit
  long peakResidentKiB = 0;  // RunMeasured only
  std::string out;
  std::string err;
};

class ProgramFolder {
 public:
  ProgramFolder();

  const std::string& path() const { return folder_.path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  std::string Ferrix() const { return folder_ / "ferrix"; }
  std::string Probe() const { return folder_ / "ferrix_probe"; }

  // config.ini from UTF-8 text, written in CP949.
  void WriteConfig(const std::string& text) const;

  // Runs a program of the folder to its end; display empty means none.
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                const std::string& display = "") const;
  // The same under GNU time, which gives the program's peak resident size.
  // The test's own wait cannot: a program it starts counts from the test
  // process's peak, which a shop's long value written by the test inflates.
  RunResult RunMeasured(const std::string& program, const std::vector<std::string>& args) const;
  // Starts one that the test ends or waits for itself.
  Child Start(const std::string& program, const std::vector<std::string>& args,
              const std::string& display) const;
  // Where the nth started program's standard output went.
  std::string OutputPath(int n) const { return outputs_ / (std::to_string(n) + ".out"); }

  std::vector<std::string> FileNames() const;  // sorted
  // The texts of the run log (the one file YYYYMMDD + "U.log"), each without
  // its "HH:nn:ss " or "[HH:nn:ss.mmm] " stamp; empty when there is no run log.
  std::vector<std::string> RunLogTexts() const;
  std::string RunLogPath() const;  // empty when there is none

 private:
  ProcessNameLock compressorLock_{"gzip.exe"};
  TempFolder folder_;
  TempFolder outputs_;  // standard output and error of the programs started
  mutable int started_ = 0;
};

bool IsDigits(std::string_view text);  // not empty, "0" to "9" only

// The value of key in the "key=value" lines that ferrix_probe prints; empty
// when the line is missing.
std::string ProbeValue(const std::string& out, const std::string& key);

}  // namespace ferrix::test
