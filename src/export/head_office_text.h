// Text as the head office's server reads it inside the upload script's
// quoted literals.
#pragma once

#include <string>

#include "db/value.h"

namespace ferrix {

// The value's standard text with the apostrophe, the backslash, line breaks,
// NUL and Ctrl-Z escaped.
std::string SqlStr(const Value& value);
// The same, appended to out.
void AppendSqlStr(std::string& out, const Value& value);

}  // namespace ferrix
