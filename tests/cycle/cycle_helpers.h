// What the run-cycle tests share: a shop folder from the demo shop builder and
// stand-in programs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ftp_server_process.h"
#include "support/process_name_lock.h"
#include "support/program_folder.h"

namespace ferrix::test {

// Runs tools/make_shop.py on folder with the given options (server name "s1");
// false when it failed.
bool MakeShop(const std::string& folder, const std::string& options);

// Writes an executable shell script.
void InstallScript(const std::string& path, const std::string& script);

// Every file of a folder tree with its contents, to show that a command
// changed nothing.
std::map<std::string, std::string> Snapshot(const std::string& folder);

// The lines of text, each without its '\n'; a last line without one is left out.
std::vector<std::string> Lines(const std::string& text);

// text as gzip data (zlib).
std::string GzipBytes(const std::string& text);

// The contents of a gzip file through the system gzip; nullopt when gzip finds
// it damaged or cut short.
std::optional<std::string> Gunzipped(const std::string& path);

// A program folder holding a shop made with shopOptions, the system gzip as
// gzip.exe, a stand-in wput2.exe that always fails, and the loopback FTP
// server (account u, password p) in its ftp.ini.
class ServedShop : public testing::Test {
 protected:
  explicit ServedShop(const std::string& shopOptions);

  std::string Work(const std::string& name) const { return folder_ / ("AutoLoadData/" + name); }

  ProgramFolder folder_;  // first: holds the turn for gzip.exe
  ProcessNameLock uploaderLock_{"wput2.exe"};
  TempFolder serverRoot_;
  FtpServerProcess server_{serverRoot_.path(), "u", "p"};
};

}  // namespace ferrix::test
