// A stand-in child for the process tests:
//   child_helper REPORT MILLISECONDS STATUS [ARGUMENT...]
// writes each ARGUMENT and then its standard input into REPORT (UTF-8, one
// per line), waits MILLISECONDS and ends with STATUS. Windows hands a program
// its arguments in UTF-16 through wmain; narrow ones would lose the Hangul.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "sysutil/path.h"

namespace {

template <typename Char>
int Run(int argc, Char** argv) {
  if (argc < 4) return 100;
  std::string report;
  for (int i = 4; i < argc; ++i) report += ferrix::Utf8FromPath(argv[i]) + "\n";
  report += std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  std::ofstream(std::filesystem::path(argv[1]), std::ios::binary) << report;
  std::this_thread::sleep_for(
      std::chrono::milliseconds(std::stoi(ferrix::Utf8FromPath(argv[2]))));
  return std::stoi(ferrix::Utf8FromPath(argv[3]));
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return Run(argc, argv); }
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
