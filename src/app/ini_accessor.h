// Access to one INI file; app makes one accessor per settings file. Files are
// CP949 on disk, or UTF-8 where an editor saved one so; sections and keys are
// compared ignoring letter case; writing a value keeps every other line of the
// file and its encoding.
#pragma once

#include <string>
#include <utility>

#include "db/value.h"

namespace ferrix {

class IniAccessor {
 public:
  // The file need not exist.
  explicit IniAccessor(std::string path) : file_(std::move(path)) {}

  const std::string& File() const { return file_; }

  // The stored text, or defaultValue when the file, section or key is missing.
  Value ReadValue(const std::string& section, const std::string& key,
                  const Value& defaultValue) const;
  // Raises ferrix::Error when the file cannot be written.
  void WriteValue(const std::string& section, const std::string& key, const Value& value);

  static std::string TrimNull(const std::string& text);

 private:
  std::string file_;
};

}  // namespace ferrix
