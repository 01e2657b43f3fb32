// What the database layer's tests ask of an action that should fail.
#pragma once

#include <functional>

#include "sysutil/error.h"

namespace ferrix::test {

// The code of the ferrix::Error an action raises, or -1 when it raises none.
inline long RaisedCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.code();
  }
  return -1;
}

}  // namespace ferrix::test
