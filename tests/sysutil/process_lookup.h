// The process look-up of the process tests, made as the program makes it.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "sysutil/error.h"
#include "sysutil/process.h"

namespace ferrix::test {

// The id of a running process of that name, 0 when none runs; an unreadable
// process list fails the test.
inline int32_t FindProcess(const std::string& name) {
  return IsProcessExist(name, [](const std::string&, const Failure& failure) {
    ADD_FAILURE() << "process list: " << failure.description;
  });
}

inline std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace ferrix::test
