// What one exported row pays for, piece by piece: the value conversions, the
// code page of the script, a field looked up by name, the per-sale item query
// and the card fee lookup. Each runs on a small shop made from schema/.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "db/convert.h"
#include "db/jet.h"
#include "db/value.h"
#include "export/export.h"
#include "export/head_office_text.h"
#include "export/progress_meter.h"
#include "export/script_run.h"
#include "support/sqlite_file.h"
#include "sysutil/text_codec.h"

namespace fs = std::filesystem;

namespace {

using ferrix::Value;

void Exec(const fs::path& database, const std::string& sql) {
  ferrix::test::SqliteFile(database).Execute(sql);
}

std::string ReadSchema(const std::string& name) {
  std::ifstream in(fs::path(FERRIX_SOURCE_DIR) / "schema" / name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// data.mdb and config.mdb with one sale of three items and the card fee
// rates, in a folder that lives as long as the program.
class SmallShop {
 public:
  SmallShop() {
    char pattern[] = "/tmp/ferrix-row-costs-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    Exec(folder_ / "data.mdb",
         ReadSchema("data.sql") +
             "INSERT INTO Set_Menu1 (sm1_id, name) VALUES (1, '식사');"
             "INSERT INTO Selling (S_ID, rDate, time_modified) VALUES "
             "(1, '2024-03-15', '2024-03-15 12:30:00');"
             "INSERT INTO Selling_Item (SI_ID, S_ID, SM1_ID, Menu, time_modified, rDate) VALUES "
             "(1, 1, 1, '김치찌개', '2024-03-15 12:30:00', '2024-03-15'),"
             "(2, 1, 1, 'O''Doul''s', '2024-03-15 12:30:00', '2024-03-15'),"
             "(3, 1, 9, '콜라', '2024-03-15 12:30:00', '2024-03-15');");
    Exec(folder_ / "config.mdb",
         ReadSchema("config.sql") + "INSERT INTO Credit_code VALUES ('BC', 3.0), ('신한', 3.5);");
    run_.QuietMode = true;
    run_.DataDbPath = folder_ / "data.mdb";
    run_.ConfigDbPath = folder_ / "config.mdb";
  }
  ~SmallShop() { fs::remove_all(folder_); }

  const ferrix::ExportSettings& run() const { return run_; }

 private:
  fs::path folder_;
  ferrix::ExportSettings run_;
};

const SmallShop& Shop() {
  static const SmallShop shop;
  return shop;
}

std::unique_ptr<ferrix::Database> OpenData() {
  std::unique_ptr<ferrix::Database> db;
  if (!ferrix::JetOpenDB(db, Shop().run().DataDbPath, "")) throw std::runtime_error("no data.mdb");
  return db;
}

void BM_DateTimeText(benchmark::State& state) {
  const Value modified(ferrix::DateTime::FromParts(2024, 3, 15, 12, 30, 5));
  for (auto _ : state) benchmark::DoNotOptimize(modified.Text());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeText);

void BM_SqlStr(benchmark::State& state) {
  const Value menu(std::string("Mom's \\ Pasta 김치찌개"));
  for (auto _ : state) benchmark::DoNotOptimize(ferrix::SqlStr(menu));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqlStr);

void BM_ToLng(benchmark::State& state) {
  const Value price(int64_t{12000});
  for (auto _ : state) benchmark::DoNotOptimize(ferrix::ToLng(price));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToLng);

// A statement line as long as a sale's, with a few Hangul names in it.
void BM_ToAnsiStatement(benchmark::State& state) {
  std::string line = "Insert Into SellingTB (";
  while (line.size() < 1300) line += "SL_COLUMN, '김치찌개', 12000, ";
  for (auto _ : state) benchmark::DoNotOptimize(ferrix::ToAnsi(line));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ToAnsiStatement);

// The first and the last of the sale's columns: the lookup walks the names.
void BM_FieldByName(benchmark::State& state) {
  auto db = OpenData();
  std::unique_ptr<ferrix::Recordset> sales;
  ferrix::JetOpenRST(db.get(), sales, "SELECT * FROM Selling", ferrix::dbOpenDynaset);
  const char* field = state.range(0) == 0 ? "S_ID" : "cc_upload";
  for (auto _ : state) benchmark::DoNotOptimize(sales->Field(field));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FieldByName)->Arg(0)->Arg(1);

// The sold items of one sale, as the sales export opens them for every sale.
void BM_OpenItemQuery(benchmark::State& state) {
  auto db = OpenData();
  for (auto _ : state) {
    std::unique_ptr<ferrix::Recordset> items;
    ferrix::JetOpenRST(db.get(), items,
                       "SELECT Selling_Item.*, Set_Menu1.name as MenuName  FROM Selling_Item "
                       "Left Join Set_Menu1 ON Selling_Item.sm1_id = Set_Menu1.sm1_id  WHERE "
                       "s_id = 1",
                       ferrix::dbOpenDynaset);
    benchmark::DoNotOptimize(items->RecordCount());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenItemQuery);

// The card fee rate that every card payment row looks up.
void BM_RateCall(benchmark::State& state) {
  const ferrix::ExportSettings& run = Shop().run();
  ferrix::SilentMeter meter;
  ferrix::ScriptRun scriptRun(run, meter);
  for (auto _ : state) benchmark::DoNotOptimize(ferrix::Rate_call(run, scriptRun, "BC"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RateCall);

}  // namespace

BENCHMARK_MAIN();
