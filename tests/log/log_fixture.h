// The log tests' fixture: the program folder is a fresh folder, the wall
// clock stands still and message boxes are caught.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/log.h"
#include "support/temp_folder.h"
#include "sysutil/clock.h"

namespace ferrix::test {

constexpr LocalTime kMorning{2024, 1, 5, 9, 5, 3, 7};

// The wall clock stands still at kMorning.
class LogTest : public ::testing::Test {
 protected:
  LogTest() {
    ConfigureDebugLog(folder_.path(), 0);
    SetWallClock([this] { return now_; });
    SetMessageBoxHandler(
        [this](const std::string& title, const std::string& text) {
          titles_.push_back(title);
          boxes_.push_back(text);
        });
  }
  ~LogTest() override {
    ConfigureDebugLog("", 0);
    SetWallClock({});
    SetMessageBoxHandler({});
  }

  std::string DefaultLog() const { return ReadFile(folder_ / "240105.log"); }

  TempFolder folder_;
  LocalTime now_ = kMorning;
  std::vector<std::string> titles_;
  std::vector<std::string> boxes_;
};

}  // namespace ferrix::test
