/*
 * Prepares the run-cycle tests' surroundings and reads back their results. The ServedShop
 * constructor ties the helpers together: it builds the shop first, then adds the programs, the
 * work folder and ftp.ini to the same folder. The gzip pair checks data across two
 * implementations, zlib writing and the system program reading.
 */
#include "cycle_helpers.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/child.h"
#include "support/temp_folder.h"

namespace ferrix::test {

bool MakeShop(const std::string& folder, const std::string& options) {
  // The shell splits options into separate arguments, while folder stays one argument and so must
  // hold no single quote.
  const std::string command = "/usr/bin/python3 " FERRIX_SOURCE_DIR
                              "/tools/make_shop.py --folder '" +
                              folder + "' --server-name s1 " + options + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // "a\n\nb" gives "a" and "": the search from "b" finds no '\n' and ends the loop.
  for (size_t start = 0, end; (end = text.find('\n', start)) != text.npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

void InstallScript(const std::string& path, const std::string& script) {
  WriteFile(path, script);
  chmod(path.c_str(), 0755);
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Links to regular files count too, with their target's contents; empty folders leave no
    // entry.
    if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
  }
  return files;
}

std::string GzipBytes(const std::string& text) {
  const TempFolder folder;
  const std::string path = folder / "x.gz";
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  // Closing writes out what zlib still buffers, so it must precede the read.
  gzclose(file);
  return ReadFile(path);
}

std::optional<std::string> Gunzipped(const std::string& path) {
  const TempFolder output;
  std::optional<int> status;
  {
    Child gzip(FindProgram("gzip"), {"-dc", path}, EnvironmentWithDisplay(""), output / "out",
               output / "err");
    status = gzip.Wait(std::chrono::seconds(10));
  }
  // An empty status also differs from 0 and gives nullopt.
  if (status != 0) return std::nullopt;
  return ReadFile(output / "out");
}

ServedShop::ServedShop(const std::string& shopOptions) {
  namespace fs = std::filesystem;
  EXPECT_TRUE(MakeShop(folder_.path(), shopOptions));
  fs::create_symlink(FindProgram("gzip"), folder_ / "gzip.exe");
  InstallScript(folder_ / "wput2.exe", "#!/bin/sh\nexit 1\n");
  fs::create_directory(folder_ / "AutoLoadData");
  const std::string ini = folder_ / "ftp.ini";
  // Members are constructed before this body runs, so server_ can already give its port.
  WriteFile(ini, "[FTP]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(server_.port()) +
                     "\r\nUser=u\r\nPassword=p\r\n");
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace ferrix::test
