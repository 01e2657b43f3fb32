// Paths are UTF-8 text throughout the program. The standard library reads a
// narrow name in the system's code page on Windows (the ANSI one, which
// turns Hangul into "?"), so every std::filesystem and stream call takes
// its path through here.
#pragma once

#include <filesystem>
#include <string>

namespace ferrix {

std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace ferrix
