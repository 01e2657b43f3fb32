// INI-file access shared by the whole program: one current file for all
// callers. Files are CP949 on disk, or UTF-8 where an editor saved one so;
// sections and keys are compared ignoring letter case; writing a value keeps
// every other line of the file and its encoding.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "db/value.h"

namespace ferrix {

class IniAccessor {
 public:
  IniAccessor() = default;
  explicit IniAccessor(std::string path) : file_(std::move(path)) {}

  void SetFile(const std::string& path);  // the file need not exist
  const std::string& File() const { return file_; }

  // The stored text, or defaultValue when the file, section or key is missing.
  Value ReadValue(const std::string& section, const std::string& key,
                  const Value& defaultValue) const;
  // Raises ferrix::Error when the file cannot be written.
  void WriteValue(const std::string& section, const std::string& key, const Value& value);

  // Error reports of script generation; see the README for where they go.
  void WriteLog(const std::string& text, int32_t kind, int32_t level);

  static std::string TrimNull(const std::string& text);

 private:
  std::string file_;
};

IniAccessor& Ini();

}  // namespace ferrix
