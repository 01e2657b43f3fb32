#include <gtest/gtest.h>
#include <sys/resource.h>

#include "db/jet.h"
#include "support/sqlite_file.h"
#include "support/temp_folder.h"
#include "support/test_backend.h"

// The sanitizer's quarantine of freed blocks would otherwise count as memory
// the visit holds; a small one still catches use after free.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16";
}

namespace ferrix {
namespace {

constexpr int kRows = 1000000;
constexpr int kMemoLength = 150;

// The peak never falls, so the difference of two readings shows growth beyond the earlier peak,
// even if the memory has been freed since. Linux gives ru_maxrss in kilobytes.
long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void CreateSales(const std::string& path) {
  // The multiplier scatters the dates, so the query's Order By has real sorting to do: row 1 gets
  // 7919 % 365 = 254 days, 2009-09-12, and row 2 gets 143 days, 2009-05-24. Each memo is the row
  // number padded with zeros to exactly kMemoLength characters.
  const std::string sql =
      "PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF;"  // a scratch file: no need to sync
      "CREATE TABLE Selling (s_ID INTEGER PRIMARY KEY, rDate DATE, memo TEXT, c_upload INTEGER);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kRows) +
      ") INSERT INTO Selling SELECT i, date('2009-01-01', '+' || (i * 7919 % 365) || ' days'), "
      "printf('%0" +
      std::to_string(kMemoLength) + "d', i), NULL FROM n;";
  test::SqliteFile(path).Execute(sql);
}

TEST(LargeTable, VisitingAMillionRowsHoldsNoRows) {
  // SQLite's ODBC driver reads a whole result into memory before its first row.
  FERRIX_SQLITE_ONLY("the memory of the SQLite backend's own recordsets");

  test::TempFolder folder;
  const std::string path = folder / "data.mdb";
  CreateSales(path);
  const long before = PeakResidentKb();

  std::unique_ptr<Database> database;
  ASSERT_TRUE(JetOpenDB(database, path, ""));
  std::unique_ptr<Recordset> sales;
  ASSERT_TRUE(JetOpenRST(database.get(), sales,
                         "SELECT * FROM Selling WHERE (c_upload = 0 Or c_upload is null) "
                         "Order By rDate, s_ID",
                         dbOpenDynaset));
  ASSERT_EQ(sales->RecordCount(), kRows);
  int64_t visited = 0;
  size_t memoBytes = 0;
  std::string lastDate;
  for (sales->MoveFirst(); !sales->Eof(); sales->MoveNext(), ++visited) {
    const std::string date = sales->Field("rDate").Text();
    ASSERT_LE(lastDate, date) << "in date order";
    lastDate = date;
    memoBytes += sales->Field("memo").Text().size();
  }
  sales->Close();
  database->Close();

  const long grownKb = PeakResidentKb() - before;
  const long rowKb = static_cast<long>(memoBytes / 1024);
  EXPECT_EQ(visited, kRows);
  EXPECT_EQ(memoBytes, size_t{kRows} * kMemoLength);
  // The keyset is 8 bytes a row (about 8 MB); the rows' text alone is 143 MB.
  EXPECT_LT(grownKb, 48 * 1024) << "rows hold " << rowKb << " KB";
  RecordProperty("peak_growth_kb", std::to_string(grownKb));
  std::printf("visiting %d rows grew the peak resident size by %ld KB (row text %ld KB)\n", kRows,
              grownKb, rowKb);
}

}  // namespace
}  // namespace ferrix
