// Helper programs of the head-office tests (the shop builder, the script
// loader, the database client), each run to its end.
#pragma once

#include <string>
#include <vector>

namespace ferrix::test {

struct ToolResult {
  int status = -1;  // -1: still running after the time limit, then ended
  std::string out;
  std::string err;
};

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace ferrix::test
