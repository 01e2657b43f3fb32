// What the run-cycle tests share: a shop folder from the demo shop builder and
// stand-in programs.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace ferrix::test {

// Runs tools/make_shop.py on folder with the given options (server name "s1");
// false when it failed.
bool MakeShop(const std::string& folder, const std::string& options);

// Writes an executable shell script.
void InstallScript(const std::string& path, const std::string& script);

// Every file of a folder tree with its contents, to show that a command
// changed nothing.
std::map<std::string, std::string> Snapshot(const std::string& folder);

// text as gzip data (zlib).
std::string GzipBytes(const std::string& text);

// The contents of a gzip file through the system gzip; nullopt when gzip finds
// it damaged or cut short.
std::optional<std::string> Gunzipped(const std::string& path);

}  // namespace ferrix::test
