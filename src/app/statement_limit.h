// The longest statement an upload script may hold, as config.ini sets it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ferrix {

// config.ini's "Script" / "MaxStatementBytes" (default 1 MiB); nullopt when
// the value, handed back in text, is no whole number of bytes from
// kLeastMaxStatementBytes to kGreatestMaxStatementBytes (export/export.h).
std::optional<int64_t> MaxStatementBytes(const std::string& configIniPath, std::string& text);

// What is wrong with such a value, and what is used instead.
std::string StatementLimitFault(const std::string& text);

}  // namespace ferrix
