/*
 * Counts the insert statements of an upload script per table and renders a run's figures as one
 * log line. CountInserts cuts the script into lines and gives each to CountLine, which raises the
 * matching counter; SummaryText formats a RunSummary that holds such counts. The counters follow
 * the order of kTables, with 0 for a table that has no insert.
 */
#include "app/run_summary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "sysutil/file.h"

namespace ferrix {
namespace {

constexpr std::array<std::string_view, 6> kTables = {
    "SellingTB", "Selling_ItemTB", "CardItemTB", "CustomerSellingTB", "EmployeeItemTB",
    "DailyDataTB"};
constexpr std::string_view kInsert = "Insert Into ";

// The line must begin with kInsert exactly, letter case included. The table name ends at the next
// space, so "Insert Into SellingTB (" counts for SellingTB; a name not in counts is ignored.
void CountLine(std::string_view line, std::vector<std::pair<std::string, int64_t>>& counts) {
  if (!line.starts_with(kInsert)) return;
  line.remove_prefix(kInsert.size());
  const std::string_view table = line.substr(0, line.find(' '));
  const auto found = std::ranges::find(counts, table, [](const auto& c) { return c.first; });
  if (found != counts.end()) ++found->second;
}

}  // namespace

std::vector<std::pair<std::string, int64_t>> CountInserts(const std::string& scriptPath) {
  std::vector<std::pair<std::string, int64_t>> counts;
  for (std::string_view table : kTables) counts.emplace_back(table, 0);
  std::FILE* file = OpenStream(scriptPath, "rb");
  if (!file) return counts;
  // A script can be gigabytes: it is read a block at a time, and only the
  // line that a block ends in the middle of is carried over.
  std::vector<char> block(1 << 20);
  std::string lines;
  size_t count = 0;
  while ((count = std::fread(block.data(), 1, block.size(), file)) > 0) {
    lines.append(block.data(), count);
    size_t start = 0;
    for (size_t end = 0; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
      CountLine(std::string_view(lines).substr(start, end - start), counts);
    }
    lines.erase(0, start);
  }
  // Counts a last line without a newline; after a complete one, lines is empty and nothing is
  // added.
  CountLine(lines, counts);
  std::fclose(file);
  return counts;
}

std::string SummaryText(const RunSummary& summary) {
  std::string text = "Ferrix.exe ... SUMMARY rows";
  for (const auto& [table, count] : summary.insertsPerTable) {
    text += " " + table + " " + std::to_string(count) + ",";
  }
  if (text.ends_with(",")) text.pop_back();
  text += " | sent " + std::to_string(summary.filesSent) + " | waiting " +
          std::to_string(summary.filesWaiting.size());
  if (!summary.filesWaiting.empty()) {
    // The names are sorted and begin with their stamp, so the first is the oldest and its first 15
    // characters read like 20240105_093000.
    text += ", oldest " + summary.filesWaiting.front().substr(0, 15);
  }
  if (summary.filesSetAside > 0) text += " | set aside " + std::to_string(summary.filesSetAside);
  return text;
}

}  // namespace ferrix
