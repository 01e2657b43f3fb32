#pragma once

#include <string>

namespace ferrix {

// The folder of the running executable, without a trailing separator.
std::string ExecutableFolder();

}  // namespace ferrix
