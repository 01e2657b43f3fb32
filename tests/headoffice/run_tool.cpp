/*
 * Runs a program without a display and collects its exit status and both output streams through
 * temporary files.
 */
#include "run_tool.h"

#include <chrono>

#include "support/child.h"
#include "support/temp_folder.h"

namespace ferrix::test {

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args) {
  const TempFolder outputs;
  ToolResult result;
  {
    Child child(program, args, EnvironmentWithDisplay(""), outputs / "out", outputs / "err");
    result.status = child.Wait(std::chrono::seconds(60)).value_or(-1);
  }
  // Read after the child's scope has closed, when nothing writes there any more.
  result.out = ReadFile(outputs / "out");
  result.err = ReadFile(outputs / "err");
  return result;
}

}  // namespace ferrix::test
