/*
 * Reads the statement limit from config.ini: an absent or empty setting gives the default, while a
 * bad one gives nullopt and leaves its text for StatementLimitFault to quote.
 */
#include "app/statement_limit.h"

#include "app/ini_accessor.h"
#include "export/export.h"
#include "sysutil/text.h"

namespace ferrix {

std::optional<int64_t> MaxStatementBytes(const std::string& configIniPath, std::string& text) {
  constexpr size_t kLongestDigits = 9;
  text = IniAccessor(configIniPath).ReadValue("Script", "MaxStatementBytes", Value("")).Text();
  if (text.empty()) return kDefaultMaxStatementBytes;
  // The length check keeps std::stoll from throwing on overflow; it counts leading zeros, so
  // 0001048576 with its ten digits is refused.
  if (!AllDigits(text) || text.size() > kLongestDigits) return std::nullopt;
  const int64_t bytes = std::stoll(text);
  if (bytes < kLeastMaxStatementBytes || bytes > kGreatestMaxStatementBytes) return std::nullopt;
  return bytes;
}

std::string StatementLimitFault(const std::string& text) {
  return "MaxStatementBytes " + text + " is no number of bytes from " +
         std::to_string(kLeastMaxStatementBytes) + " to " +
         std::to_string(kGreatestMaxStatementBytes) + ": " +
         std::to_string(kDefaultMaxStatementBytes) + " is used";
}

}  // namespace ferrix
