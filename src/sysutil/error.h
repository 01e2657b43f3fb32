// How every procedure of the program carries a failure: raised as Error
// inside the procedure that traps it, and handed on as a Failure for its
// error report. The numbers are those of the language runtime the reports
// have always shown.
#pragma once

#include <stdexcept>
#include <string>

namespace ferrix {

// Runtime error numbers.
constexpr long kOverflow = 6;
constexpr long kTypeMismatch = 13;
constexpr long kObjectNotSet = 91;
constexpr long kInvalidUseOfNull = 94;

// An error raised inside a procedure (an engine error of the database layer,
// a failing file or settings access) and trapped by that procedure's own
// handler; it never leaves the procedure that trapped it.
class Error : public std::runtime_error {
 public:
  Error(long code, const std::string& description) : std::runtime_error(description), code_(code) {}
  long code() const { return code_; }

 private:
  long code_;
};

// Where a procedure stood and what went wrong, for its error report.
struct Failure {
  int statement = 0;  // number of the failing statement ("Erl")
  long code = 0;      // error number ("Eno")
  std::string description;
};

}  // namespace ferrix
