// UTF-8 text and the system's UTF-16 names meet here: every Windows call of
// this folder takes wide strings, so paths with Hangul work.
#pragma once

#include <string>
#include <string_view>

namespace ferrix {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The errno value nearest to a system error code, for callers that report
// errno's numbers.
int ErrnoFor(unsigned long systemError);

// The system's own text for an error code.
std::string SystemMessage(unsigned long systemError);

}  // namespace ferrix
