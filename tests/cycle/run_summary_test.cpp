// The summary's counts come from the script on disk, which a large backlog
// makes far bigger than one read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/run_summary.h"
#include "support/temp_folder.h"

namespace ferrix {
namespace {

using Counts = std::vector<std::pair<std::string, int64_t>>;

// Lines of growing length, so that over several megabytes they end at every
// offset of a read; the last line has no line end.
TEST(CountInsertsTest, CountsEveryInsertOfAScriptOfManyReads) {
  std::string script = "Delete From SellingTB Where a = 1;\r\n";
  int64_t sales = 0;
  int64_t cards = 0;
  for (int i = 0; script.size() < (5u << 20); ++i) {
    script += "Insert Into SellingTB (a) Values ('" + std::string(i % 997, 'x') + "');\r\n";
    ++sales;
    if (i % 3 == 0) {
      script += "Insert Into CardItemTB (a) Values (" + std::to_string(i) + ");\r\n";
      ++cards;
    }
    if (i % 5 == 0) script += "  Insert Into SellingTB (indented, not counted);\r\n";
  }
  script += "Insert Into DailyDataTB (a) Values (1);";
  const test::TempFolder folder;
  test::WriteFile(folder / "20261217_120000.txt", script);

  const Counts expected = {{"SellingTB", sales},         {"Selling_ItemTB", 0},
                           {"CardItemTB", cards},        {"CustomerSellingTB", 0},
                           {"EmployeeItemTB", 0},        {"DailyDataTB", 1}};
  EXPECT_EQ(CountInserts(folder / "20261217_120000.txt"), expected);
}

TEST(CountInsertsTest, NoScriptCountsNothing) {
  const test::TempFolder folder;
  for (const auto& [table, count] : CountInserts(folder / "missing.txt")) {
    EXPECT_EQ(count, 0) << table;
  }
}

}  // namespace
}  // namespace ferrix
