// The head office loads what real runs of ferrix upload: a private MariaDB
// server with the head office's tables (tools/headoffice_schema.sql), the
// shop's folder on a loopback FTP server, and tools/load_scripts.py applying
// the new scripts in upload order after every run. Between runs the shop
// changes as the point-of-sale program would change it; after every run the
// head office must hold exactly the shop's rows, once each, values intact.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "mariadb_server.h"
#include "run_tool.h"
#include "support/ftp_server_process.h"
#include "support/process_name_lock.h"
#include "support/program_folder.h"
#include "support/sqlite_file.h"
#include "support/test_backend.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::StartsWith;

const char kPython[] = "/usr/bin/python3";
const char kHeadOffice[] = "headoffice";
const std::string kServerName = "ho01";
const std::string kFtpUser = "shop";
const std::string kFtpPassword = "k8Vq2mZr";
const std::string kGroup = "G'1";
const std::string kTradeName = "Kim's \\Cafe 김밥";
const std::string kOwner = "홍길동\\";  // ends in a backslash
// Apostrophes, quotes, backslashes before n, before an apostrophe and at the end, Hangul.
const std::string kAwkward = R"(O'Neil's "bill" \n \' 재발행 \ 끝\)";
const char kUploadDone[] = "Ferrix.exe ... UPLOAD DONE !!!!!!!!!!";

// The calendar day offset days from today, "YYYY-MM-DD".
std::string Day(int offset) {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_mday += offset;
  day.tm_hour = 12;  // away from daylight-saving shifts
  std::mktime(&day);
  char text[11];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

std::string Compact(const std::string& day) {
  return day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2);
}

std::string FromCompact(const std::string& day) {
  return day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2);
}

std::string IdList(const std::set<int>& ids) {
  std::string list;
  for (int id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
  return "(" + list + ")";
}

// One head-office table: its columns as compared, and the same columns
// computed from the shop's databases (?1 group, ?2 trade name, ?3 owner).
struct Table {
  std::string name;
  std::string columns;
  std::string expected;
};

const Table kSales{"SellingTB", "*", R"(
SELECT ?1, ?2, ?3, S_ID, ifnull(Class, ''), ifnull(C_ID, 0), ifnull(ST_ID, 0), ifnull("Table", ''),
       ifnull(Name, ''), ifnull(CUSTOMER_NO, 0), ifnull(PAPER_NO, ''), ifnull(paper_no2, ''),
       ifnull(paper_no3, ''), ifnull("no", ''), include_vat IS -1, include_service IS -1,
       ifnull(Price, 0) - adjustment, ifnull(Price_Tot, 0) - adjustment,
       ifnull(price_payment, 0) - adjustment, ifnull(Price_Discount, 0), ifnull(str_discount, ''),
       ifnull(price_menu_discount, 0), ifnull(price_customer_discount, 0), ifnull(price_credit, 0),
       ifnull(price_card, 0), ifnull(card_class, ''), ifnull(price_first_payment, 0),
       ifnull(price_ticket, 0), ifnull(price_free_gift, 0), ifnull(price_coupon, 0),
       ifnull(Price_Service, 0), ifnull(price_return, 0), ifnull(price_vat, 0),
       ifnull(price_gratuity, 0), ifnull(price_payout, 0), IS_JOIN IS -1, ifnull(HISTORY, ''),
       ifnull(rDate, ''), date(time_modified),
       substr('일월화수목금토', strftime('%w', time_modified) + 1, 1), time(time_modified),
       ifnull(CUSTOMER_NO_Male, 0), ifnull(CUSTOMER_NO_Female, 0), ifnull(change_name, ''),
       ifnull(change_cause, ''), ifnull(time_modified2, ''), ifnull(CUSTOMER_NO_Age, ''),
       ifnull(CUSTOMER_NO_Party, ''), 0, VOID IS -1
  FROM (SELECT *, ifnull(Price_Service, 0) - ifnull(Price_Service_org, 0) AS adjustment
          FROM Selling))"};

const Table kItems{"Selling_ItemTB", "*", R"(
SELECT ?1, ?2, ?3, i.SI_ID, ifnull(i.S_ID, 0), ifnull(i.ST_ID, 0), ifnull(i.SM1_ID, 0),
       ifnull(m.name, ''), ifnull(i.SM2_ID, 0), ifnull(i.SM3_ID, 0), ifnull(i.Menu, ''),
       ifnull(i."no", ''), ifnull(i.cancel_no, ''), ifnull(i.selling_price, ''),
       ifnull(i.amount_cost, ''), ifnull(i.amount_price, ''), ifnull(i.amount_discount, ''),
       ifnull(i.Class, ''), ifnull(i.class_str, ''), ifnull(i.Name, ''),
       abs(ifnull(i.is_package, 0)), abs(ifnull(i.is_first_payment, 0)),
       abs(ifnull(i.is_cancel, 0)), abs(ifnull(i.is_service, 0)), abs(ifnull(i.is_cutting, 0)),
       ifnull(i.time_modified, ''), ifnull(i.rDate, ''), ifnull(i.price_change_item, 0),
       ifnull(i.origincomp, ''), abs(ifnull(i.is_ticket, 0)), abs(ifnull(i.VOID, 0))
  FROM Selling_Item i LEFT JOIN Set_Menu1 m ON i.SM1_ID = m.sm1_id
 WHERE i.S_ID IN (SELECT S_ID FROM Selling))"};

const Table kCustomerSales{"CustomerSellingTB", "*", R"(
SELECT ?1, ?2, ?3, ss_id, ifnull(c_id, 0), ifnull(rdate, ''), ifnull(price, 0), ifnull(mileage, 0)
  FROM config.customer_selling_sum)"};

const Table kAttendance{"EmployeeItemTB", "*", R"(
SELECT ?1, ?2, ?3, ei_id, e_id, ifnull(substr(time_in, 1, 5), ''), ifnull(time_out, ''),
       ifnull(etc, ''), ifnull(time_modified, ''), ifnull(rDate, '')
  FROM Employee_Item
 WHERE e_id > 0 AND ifnull(is_serving, 0) = 0)"};

// The time of writing (CI_IN_DATE, CI_IN_TIME) is not the shop's: left out.
const char kCardColumns[] =
    "CI_S_ID, CI_GROUP, CI_SANGHO, CI_CHAIRMAN, CI_DAYS, CI_DAY, CI_DAYTIME, CI_CARD_KIND, "
    "CI_NAME, CI_OFFER_NAME, CI_PRICE_CARDS, CI_RATES, CI_CASH, CI_CARDNO, CI_NO, CI_IS_CANCEL, "
    "CI_KIND, CI_KIND2, CI_IS_CREDIT, CI_VOID, CI_SIGNNAME";

// Card rows of one copy of Credit2 (database "main" or "config") that pass
// filter, with the signer's name as signName gives it.
std::string CardRows(const std::string& database, const std::string& signName,
                     const std::string& filter) {
  return R"(
SELECT ifnull(s_id, 0), ?1, ?2, ?3, '20' || substr("date", 1, 2) || '.' || substr("date", 3, 2),
       ifnull(RDATE, ''),
       substr("date", 1, 2) || '.' || substr("date", 3, 2) || '.' || substr("date", 5, 2) || ' ' ||
           substr("date", 7, 2) || ':' || substr("date", 9, 2),
       ifnull(card_kind, ''), ifnull(card_name, ''), ifnull(offer_name, ''),
       ifnull(price_total, 0), rate,
       CASE rate WHEN 0 THEN 0 ELSE half_even(price_total * (1 - rate * 0.01)) END,
       ifnull(card_no, ''), ifnull("no", ''), abs(ifnull(is_cancel, 0)), ifnull(kind, ''),
       ifnull(kind2, ''), abs(ifnull(is_credit, 0)), abs(ifnull(void, 0)), )" +
         signName + R"(
  FROM (SELECT c.*, ifnull((SELECT half_even(k.Rate) FROM config.Credit_code k
                             WHERE k.Card_Kind = c.card_kind), 0) AS rate
          FROM )" +
         database + ".Credit2 c)\n WHERE " + filter;
}

// The card payment export sends the config.mdb copy of every payment above 0.
// A sale changed after its upload has its card rows replaced by the data.mdb
// copies of all its payments, the signer's name as a number, until a resend
// of its day replaces them with the config.mdb copies again.
Table CardTable(const std::set<int>& salesWithOwnCardRows) {
  const std::string sales = IdList(salesWithOwnCardRows);
  return {"CardItemTB", kCardColumns,
          CardRows("config", "ifnull(SignName, '')",
                   "price_total > 0 AND ifnull(s_id, 0) NOT IN " + sales) +
              "\nUNION ALL" +
              CardRows("main", "abs(CAST(ifnull(SignName, 0) AS INTEGER))", "s_id IN " + sales)};
}

// Adds the rows that only one side holds to the failure message.
void ExpectSameRows(const std::string& table, std::vector<std::string> expected,
                    std::vector<std::string> actual) {
  std::ranges::sort(expected);
  std::ranges::sort(actual);
  std::vector<std::string> missing;
  std::vector<std::string> unexpected;
  std::ranges::set_difference(expected, actual, std::back_inserter(missing));
  std::ranges::set_difference(actual, expected, std::back_inserter(unexpected));
  std::ostringstream message;
  message << table << ": " << expected.size() << " rows expected, " << actual.size()
          << " at the head office; " << missing.size() << " missing, " << unexpected.size()
          << " not the shop's";
  for (size_t i = 0; i < std::min<size_t>(missing.size(), 5); ++i) {
    message << "\n  missing:    " << missing[i];
  }
  for (size_t i = 0; i < std::min<size_t>(unexpected.size(), 5); ++i) {
    message << "\n  unexpected: " << unexpected[i];
  }
  EXPECT_TRUE(missing.empty() && unexpected.empty()) << message.str();
}

// Whether a run is expected to report a failed export.
enum class Reports { None, Expected };

// Another program's hold on a shop database for as long as this lives: a
// write lock, or a read that keeps every commit waiting.
class DatabaseHold {
 public:
  DatabaseHold(const std::string& path, const char* begin) : database_(path, 0) {
    database_.Execute(begin);
  }

 private:
  SqliteFile database_;  // closing ends the transaction, which wrote nothing
};

const char kWriteLock[] = "BEGIN EXCLUSIVE";
const char kLongRead[] = "BEGIN; SELECT count(*) FROM sqlite_master";

// What another program holds during a run: a database file of the shop, and
// how it begins its transaction.
struct Hold {
  const char* database = nullptr;
  const char* begin = nullptr;
};

class HeadOffice : public testing::Test {
 protected:
  void SetUp() override {
    if (!MariaDbServer::Installed()) GTEST_SKIP() << "mariadbd is not installed";
    server_ = std::make_unique<MariaDbServer>();
    server_->Execute("", std::string("CREATE DATABASE ") + kHeadOffice + " CHARACTER SET utf8mb4");
    server_->Execute(kHeadOffice, ReadFile(FERRIX_SOURCE_DIR "/tools/headoffice_schema.sql"));
    folder_.emplace();  // from here on the turn of gzip.exe is ours
    fs::create_directory(ShopFtpFolder());
    ftp_ = std::make_unique<FtpServerProcess>(ftpRoot_.path(), kFtpUser, kFtpPassword);
    fs::create_symlink(FindProgram("gzip"), *folder_ / "gzip.exe");
    WriteFile(*folder_ / "ftp.ini",
              "[FTP]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(ftp_->port()) +
                  "\r\nUser=" + kFtpUser + "\r\nPassword=" + kFtpPassword + "\r\n");
    chmod((*folder_ / "ftp.ini").c_str(), 0600);
  }

  std::string ShopFtpFolder() const { return ftpRoot_ / ("FX_" + kServerName); }

  // A shop whose last day is today.
  void MakeShop(int days, int salesPerDay) {
    const ToolResult made = RunTool(
        kPython, {FERRIX_SOURCE_DIR "/tools/make_shop.py", "--folder", folder_->path(), "--days",
                  std::to_string(days), "--sales-per-day", std::to_string(salesPerDay),
                  "--end-date", Day(0), "--server-name", kServerName, "--group", kGroup,
                  "--trade-name", kTradeName, "--owner", kOwner});
    if (made.status != 0) throw std::runtime_error("make_shop.py failed: " + made.err);
    const std::string config = folder_->path() + "/config.ini";
    WriteFile(config, ReadFile(config) + OdbcConfigSection());
    // data.mdb, with config.mdb attached as "config".
    shop_ = std::make_unique<SqliteFile>(folder_->path() + "/data.mdb");
    shop_->Execute("ATTACH DATABASE " + Literal(folder_->path() + "/config.mdb") + " AS config");
  }

  // A run that sends what is pending; the head office loads it later. What
  // it sent, the shop's marks tell: the rows pending before it and marked
  // after it. The daily summary goes out for the business day of each.
  void RunPending(Reports reports = Reports::None, Hold hold = {}) {
    const std::set<std::string> before = PendingRows();
    RunFerrix({}, reports, hold);
    const std::set<std::string> after = PendingRows();
    for (const std::string& row : before) {
      if (after.contains(row)) continue;
      const std::vector<std::string> fields = Fields(row);
      summaryDays_.insert(fields[2]);
      if (fields[0] == "sale" && fields[3] == "1")
        salesWithOwnCardRows_.insert(std::stoi(fields[1]));
    }
  }

  // Kind, number, business day and change mark of every row a pending run
  // would send.
  std::set<std::string> PendingRows() const {
    const std::vector<std::string> rows = shop_->Rows(R"(
SELECT 'sale', S_ID, rDate, ifnull(cc_upload, 0) <> 0 FROM Selling WHERE ifnull(c_upload, 0) = 0
UNION ALL
SELECT 'card', rowid, RDATE, 0 FROM config.Credit2
 WHERE price_total > 0 AND ifnull(c_upload, 0) = 0
UNION ALL
SELECT 'customer', ss_id, rdate, 0 FROM config.customer_selling_sum WHERE ifnull(c_upload, 0) = 0
UNION ALL
SELECT 'entry', ei_id, rDate, 0 FROM Employee_Item
 WHERE ifnull(c_upload, 0) = 0 AND e_id > 0 AND ifnull(is_serving, 0) = 0)");
    return {rows.begin(), rows.end()};
  }

  static std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    std::istringstream values(row);
    for (std::string field; std::getline(values, field, '\t');) fields.push_back(field);
    return fields;
  }

  // The head office loads the scripts of pending runs; the daily summary of
  // each is of the day its name carries.
  void LoadPending() {
    for (const std::string& script : LoadScripts()) {
      summaryDays_.insert(FromCompact(script.substr(0, 8)));
    }
  }

  // A run that resends the days from first to last (offsets from today), and
  // the head office loads it.
  void ResendAndLoad(int first, int last, Reports reports = Reports::None, Hold hold = {}) {
    for (const std::string& sale : shop_->Rows(
             "SELECT S_ID FROM Selling WHERE rDate BETWEEN ?1 AND ?2", {Day(first), Day(last)})) {
      salesWithOwnCardRows_.erase(std::stoi(sale));
    }
    RunFerrix({"T" + Compact(Day(first)) + Compact(Day(last))}, reports, hold);
    LoadScripts();
    for (int offset = first; offset <= last; ++offset) summaryDays_.insert(Day(offset));
  }

  // The names of the scripts loaded, in upload order.
  std::vector<std::string> LoadScripts() {
    const ToolResult load = RunTool(kPython, {FERRIX_SOURCE_DIR "/tools/load_scripts.py",
                                              server_->socket(), kHeadOffice, ShopFtpFolder()});
    std::cout << load.out;
    if (load.status != 0) throw std::runtime_error("loading failed: " + load.err);
    std::vector<std::string> scripts;
    std::istringstream lines(load.out);
    for (std::string line; std::getline(lines, line);) scripts.push_back(line);
    if (scripts.empty()) {
      throw std::runtime_error("no script arrived; the run logged:" + LastRunLog());
    }
    return scripts;
  }

  // A run that may report errors (a scenario that makes an export fail)
  // still has to end and upload what it wrote.
  void RunFerrix(const std::vector<std::string>& args, Reports reports = Reports::None,
                 Hold hold = {}) {
    const ProcessNameLock uploader("wput2.exe");  // gzip.exe: held by the program folder
    const size_t logged = folder_->RunLogTexts().size();
    std::optional<DatabaseHold> held;
    if (hold.begin) held.emplace(folder_->path() + "/" + hold.database, hold.begin);
    const RunResult run = folder_->RunMeasured(folder_->Ferrix(), args);
    lastPeakKiB_ = run.peakResidentKiB;
    held.reset();
    const std::vector<std::string> texts = folder_->RunLogTexts();
    std::vector<std::string> lines(texts.begin() + std::min(logged, texts.size()), texts.end());
    // The exit line that ends every run is left out.
    if (!lines.empty() && lines.back().starts_with("Ferrix.exe ... EXIT ")) lines.pop_back();
    const bool reported =
        std::ranges::any_of(lines, [](const std::string& line) { return line.starts_with("<e>"); });
    const bool uploaded = std::ranges::find(lines, kUploadDone) != lines.end();
    lastRunLines_ = lines;
    if (reports == Reports::Expected && reported && run.status >= 0 && uploaded) return;
    if (run.status == 0 && !reported && !lines.empty() && lines.back() == kUploadDone) return;
    throw std::runtime_error("ferrix run ended with " + std::to_string(run.status) + LastRunLog() +
                             "\n" + run.err);
  }

  std::string LastRunLog() const {
    std::string log;
    for (const std::string& line : lastRunLines_) log += "\n  " + line;
    return log;
  }

  // config.ini as the shop has it, with [Script] MaxStatementBytes set.
  void SetMaxStatementBytes(int64_t bytes) {
    const std::string path = *folder_ / "config.ini";
    if (shopConfig_.empty()) shopConfig_ = ReadFile(path);
    WriteFile(path,
              shopConfig_ + "\r\n[Script]\r\nMaxStatementBytes=" + std::to_string(bytes) + "\r\n");
  }

  // A sale's rows at the head office: its own, its items' and its card rows'.
  std::vector<std::string> HeadOfficeRowsOfSale(int sale) const {
    std::vector<std::string> rows;
    for (const auto& [table, column] : {std::pair{"SellingTB", "SL_ID"},
                                        {"Selling_ItemTB", "SLI_SL_ID"},
                                        {"CardItemTB", "CI_S_ID"}}) {
      for (const std::string& row :
           server_->Rows(kHeadOffice, std::string("SELECT * FROM ") + table + " WHERE " + column +
                                          " = " + std::to_string(sale))) {
        rows.push_back(table + ("\t" + row));
      }
    }
    std::ranges::sort(rows);
    return rows;
  }

  // The scripts uploaded and not loaded yet, decompressed, one after the other.
  std::string UploadedScripts() const {
    std::string scripts;
    for (const auto& entry : fs::directory_iterator(ShopFtpFolder())) {
      if (entry.path().extension() != ".gz") continue;
      const ToolResult unzipped = RunTool(FindProgram("gzip"), {"-dc", entry.path().string()});
      if (unzipped.status != 0) throw std::runtime_error("gzip -dc failed: " + unzipped.err);
      scripts += unzipped.out;
    }
    return scripts;
  }

  void ExpectShopRowsAtHeadOffice() {
    const std::vector<std::string> shop{kGroup, kTradeName, kOwner};
    for (const Table& table :
         {kSales, kItems, CardTable(salesWithOwnCardRows_), kCustomerSales, kAttendance}) {
      ExpectSameRows(table.name, shop_->Rows(table.expected, shop),
                     HeadOfficeRows(table.name, table.columns));
    }
    std::vector<std::string> summaries;
    for (const std::string& day : summaryDays_) {
      summaries.push_back(kGroup + "\t" + kTradeName + "\t" + kOwner + "\t" + day);
    }
    ExpectSameRows("DailyDataTB", summaries,
                   HeadOfficeRows("DailyDataTB", "DD_GROUP, DD_SANGHO, DD_CHAIRMAN, DD_RDATE"));
  }

  // Line breaks inside values are shown as \r and \n, as SqliteFile::Rows
  // shows them, so that a row stays one line of the client's output.
  std::vector<std::string> HeadOfficeRows(const std::string& table, const std::string& columns) {
    const std::string names =
        columns != "*" ? columns
                       : server_->Rows(kHeadOffice,
                                       "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION "
                                       "SEPARATOR ', ') FROM information_schema.COLUMNS WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                                           table + "'")[0];
    std::string shown;
    for (const auto part : std::views::split(std::string_view(names), std::string_view(", "))) {
      const std::string column(part.begin(), part.end());
      shown += std::string(shown.empty() ? "" : ", ") + "REPLACE(REPLACE(" + column +
               ", CHAR(13), '\\\\r'), CHAR(10), '\\\\n')";
    }
    return server_->Rows(kHeadOffice, "SELECT " + shown + " FROM " + table);
  }

  void PrintFigures() {
    for (const char* table : {"SellingTB", "Selling_ItemTB", "CardItemTB", "CustomerSellingTB",
                              "EmployeeItemTB", "DailyDataTB"}) {
      std::cout << "[ figures  ] " << table << ": "
                << server_->Rows(kHeadOffice, std::string("SELECT count(*) FROM ") + table)[0]
                << " rows\n";
    }
  }

  // Two new sales of today (one with every optional value missing), their
  // items, two card payments, customer sales and an attendance entry.
  void AddNewSales() {
    const std::string today = Literal(Day(0));
    const std::string awkward = Literal(kAwkward);
    const std::string cardDate = Literal(Compact(Day(0)).substr(2));
    shop_->Execute(
        "INSERT INTO Selling (S_ID, Class, C_ID, ST_ID, \"Table\", Name, CUSTOMER_NO, PAPER_NO,"
        " \"no\", include_vat, include_service, Price, Price_Tot, price_payment, price_card,"
        " card_class, Price_Service, Price_Service_org, HISTORY, rDate, time_modified, VOID,"
        " c_upload) VALUES"
        " (1001, '홀', 1007, 3, 'T3', 'O''Brien \\', 2, 'X-1001', 1001, -1, 0, 24000, 24000,"
        " 24000, 24000, '신용', 0, 0, " +
        awkward + ", " + today + ", " + today +
        " || ' 12:34:56', 0, 0),"
        " (1002, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 9000, NULL, NULL,"
        " NULL, NULL, NULL, NULL, NULL, " +
        today + ", " + today +
        " || ' 13:00:00', NULL, NULL);"
        "INSERT INTO Selling_Item (SI_ID, S_ID, ST_ID, SM1_ID, SM2_ID, SM3_ID, Menu, \"no\","
        " selling_price, amount_cost, amount_price, Class, Name, is_service, time_modified, rDate,"
        " origincomp) VALUES"
        " (5001, 1001, 3, 4, 41, 401, " +
        awkward +
        ", 2, 12000, 9000, 24000, '홀', 'O''Brien \\',"
        " 0, " +
        today + " || ' 12:34:56', " + today +
        ", '국내산'),"
        " (5002, 1002, NULL, 9, NULL, NULL, '임시 메뉴', 1, 9000, NULL, 9000, NULL, NULL, -1, " +
        today + " || ' 13:00:00', " + today +
        ", NULL);"
        "INSERT INTO Credit2 (s_id, \"date\", RDATE, card_kind, card_name, offer_name,"
        " price_total, card_no, \"no\", is_cancel, kind, kind2, is_credit, void, SignName,"
        " c_upload, cc_upload) VALUES"
        " (1001, " +
        cardDate + " || '1234', " + today +
        ", 'KB국민', 'KB국민카드', 'KB', 12345,"
        " '9410-1111-****-2222', '00001001', 0, 1, 1, 0, 0, " +
        awkward +
        ", 0, 0),"
        " (1001, " +
        cardDate + " || '1235', " + today +
        ", 'Hana\\SK', 'Hana\\SK카드', 'NH', 11655,"
        " '9410-3333-****-4444', '00001002', 0, 1, 1, 0, 0, NULL, 0, 0);" +
        CopyCardPayments("s_id = 1001") +
        "INSERT INTO config.customer_selling_sum (ss_id, c_id, rdate, price, mileage, c_upload)"
        " VALUES (9001, 1007, " +
        today + ", 24000, 240, 0), (9002, NULL, " + today +
        ", NULL, NULL, NULL);"
        "INSERT INTO Employee_Item (ei_id, e_id, time_in, time_out, etc, time_modified, rDate,"
        " is_serving, c_upload, cc_upload) VALUES (801, 4, '19:05:00', '23:10:00', " +
        awkward + ", " + today + " || ' 23:10:00', " + today + ", 0, 0, 0);");
  }

  // The point-of-sale program keeps a copy of every card payment in config.mdb.
  static std::string CopyCardPayments(const std::string& filter) {
    const std::string columns =
        "s_id, \"date\", RDATE, card_kind, card_name, offer_name, price_total, card_no, \"no\","
        " is_cancel, kind, kind2, is_credit, void, SignName, c_upload";
    return "INSERT INTO config.Credit2 (" + columns + ") SELECT " + columns +
           " FROM main.Credit2 WHERE " + filter + ";";
  }

  // The first sale of a day paid by card.
  int CardSale(int offset) const {
    return shop_->Number("SELECT min(s_id) FROM Credit2 WHERE s_id > 0 AND RDATE = " +
                         Literal(Day(offset)));
  }

  // The nth sale of a day.
  int Sale(int offset, int n) const {
    return shop_->Number("SELECT S_ID FROM Selling WHERE rDate = " + Literal(Day(offset)) +
                         " ORDER BY S_ID LIMIT 1 OFFSET " + std::to_string(n));
  }

  // The nth exported attendance entry of a day.
  int Entry(int offset, int n) const {
    return shop_->Number(
        "SELECT ei_id FROM Employee_Item WHERE e_id > 0 AND ifnull(is_serving, 0) = 0"
        " AND rDate = " +
        Literal(Day(offset)) + " ORDER BY ei_id LIMIT 1 OFFSET " + std::to_string(n));
  }

  std::unique_ptr<MariaDbServer> server_;
  std::optional<ProgramFolder> folder_;
  TempFolder ftpRoot_;
  std::unique_ptr<FtpServerProcess> ftp_;
  std::unique_ptr<SqliteFile> shop_;
  std::set<int> salesWithOwnCardRows_;     // card rows last sent by the sales export
  std::set<std::string> summaryDays_;      // days whose daily summary was sent
  std::vector<std::string> lastRunLines_;  // the run log lines of the last run
  long lastPeakKiB_ = 0;                   // the last run's peak resident size
  std::string shopConfig_;                 // config.ini as make_shop.py wrote it
};

TEST_F(HeadOffice, HoldsExactlyTheShopsRowsAfterEveryKindOfRun) {
  MakeShop(5, 12);
  RunPending();
  LoadPending();
  ExpectShopRowsAtHeadOffice();

  AddNewSales();
  RunPending();
  LoadPending();
  ExpectShopRowsAtHeadOffice();

  // Changed sales: one of a day that the resend below leaves out, one of a
  // day it covers, and one of today; each paid by card.
  const std::set<int> changed{CardSale(-4), CardSale(-2), 1001};
  const std::string awkward = Literal(kAwkward);
  shop_->Execute(
      "UPDATE Selling SET cc_upload = -1, c_upload = 0, Price = 500, Price_Tot = 560,"
      " price_payment = 500, Price_Service = 60, Price_Service_org = 50, change_name = '이영희',"
      " change_cause = " +
      awkward +
      ", time_modified2 = rDate || ' 21:15:00'"
      " WHERE S_ID IN " +
      IdList(changed) +
      ";"
      "UPDATE Selling_Item SET Menu = " +
      awkward +
      ", \"no\" = 3 WHERE SI_ID ="
      " (SELECT min(SI_ID) FROM Selling_Item WHERE S_ID = " +
      std::to_string(CardSale(-4)) +
      ");"
      "DELETE FROM Selling_Item WHERE SI_ID ="
      " (SELECT max(SI_ID) FROM Selling_Item WHERE S_ID = " +
      std::to_string(CardSale(-2)) +
      ");"
      "INSERT INTO Selling_Item (SI_ID, S_ID, SM1_ID, Menu, \"no\", selling_price, amount_price,"
      " time_modified, rDate) VALUES (5003, 1001, 1, '공기밥', 1, 1000, 1000, " +
      Literal(Day(0)) + " || ' 21:15:00', " + Literal(Day(0)) + ");");
  RunPending();
  // Changed once more before the head office loads: the later script must win.
  shop_->Execute(
      "UPDATE Selling SET cc_upload = -1, c_upload = 0, Price_Service = 70"
      " WHERE S_ID = " +
      std::to_string(CardSale(-4)));
  RunPending();
  LoadPending();
  ExpectShopRowsAtHeadOffice();
  // The price less the service difference (70 - 50); the service as it stands.
  EXPECT_EQ(server_->Rows(kHeadOffice,
                          "SELECT SL_PRICE, SL_PRICE_SERVICE, SL_CHANGE_CAUSE"
                          " FROM SellingTB WHERE SL_ID = " +
                              std::to_string(CardSale(-4))),
            std::vector<std::string>{"480\t70\t" + kAwkward});

  // Attendance: two entries changed, two deleted, one clocked out.
  const std::string changedEntries = IdList({Entry(-4, 0), Entry(-2, 0)});
  const std::string deletedEntries = IdList({Entry(-4, 1), Entry(-2, 1)});
  shop_->Execute(
      "UPDATE Employee_Item SET cc_upload = -1, c_upload = 0, time_out = '23:59:00', etc = " +
      awkward + ", time_modified = rDate || ' 23:59:00' WHERE ei_id IN " + changedEntries +
      ";"
      "INSERT INTO employee_item_deleted (EI_ID) SELECT ei_id FROM Employee_Item"
      " WHERE ei_id IN " +
      deletedEntries +
      ";"
      "DELETE FROM Employee_Item WHERE ei_id IN " +
      deletedEntries +
      ";"
      "UPDATE Employee_Item SET is_serving = 0, time_out = '18:30:00',"
      " time_modified = rDate || ' 18:30:00'"
      " WHERE ei_id = (SELECT min(ei_id) FROM Employee_Item WHERE is_serving = -1);");
  RunPending();
  LoadPending();
  ExpectShopRowsAtHeadOffice();

  // Corrections made without any mark reach the head office only through a
  // resend of their days; an entry of today is deleted meanwhile.
  shop_->Execute("UPDATE Selling SET str_discount = " + awkward +
                 " WHERE S_ID = (SELECT min(S_ID) FROM Selling WHERE rDate = " + Literal(Day(-3)) +
                 ");"
                 "UPDATE config.customer_selling_sum SET price = price + 1 WHERE rdate = " +
                 Literal(Day(-1)) +
                 ";"
                 "UPDATE config.Credit2 SET card_name = " +
                 awkward + " WHERE RDATE = " + Literal(Day(-3)) +
                 ";"
                 "UPDATE Employee_Item SET etc = '정정' WHERE rDate = " +
                 Literal(Day(-1)) +
                 ";"
                 "INSERT INTO employee_item_deleted (EI_ID) VALUES (801);"
                 "DELETE FROM Employee_Item WHERE ei_id = 801;");
  ResendAndLoad(-3, -1);
  ExpectShopRowsAtHeadOffice();
  PrintFigures();
}

// One everyday situation: what the shop does before the run, a hold another
// program keeps on a database during it, a resend (days from today) or a
// pending run, and what is repaired afterwards.
class HeadOfficeScenarios;
struct Scenario {
  const char* name;
  void (HeadOfficeScenarios::*change)() = nullptr;
  Reports reports = Reports::None;
  Hold hold = {};
  std::optional<std::pair<int, int>> resend = std::nullopt;
  void (HeadOfficeScenarios::*repair)() = nullptr;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

class HeadOfficeScenarios : public HeadOffice, public testing::WithParamInterface<Scenario> {
 protected:
  void Run(const Scenario& scenario) {
    if (scenario.change) (this->*scenario.change)();
    if (scenario.resend) {
      ResendAndLoad(scenario.resend->first, scenario.resend->second, scenario.reports,
                    scenario.hold);
    } else {
      RunPending(scenario.reports, scenario.hold);
      LoadPending();
    }
    if (scenario.repair) (this->*scenario.repair)();
    if (PendingRows().empty()) {
      ExpectShopRowsAtHeadOffice();
      return;
    }
    // Rows a failed export left for the next run are not there yet; nothing
    // may be there twice.
    ExpectNothingTwice();
    RunPending();
    LoadPending();
    ExpectShopRowsAtHeadOffice();
  }

  void ExpectNothingTwice() {
    for (const auto& [table, key] :
         {std::pair{"SellingTB", "SL_ID"},
          {"Selling_ItemTB", "SLI_ID"},
          {"CustomerSellingTB", "CS_SS_ID"},
          {"EmployeeItemTB", "EI_ID"},
          {"DailyDataTB", "DD_RDATE"},
          {"CardItemTB", "CI_S_ID, CI_DAYTIME, CI_NO, CI_PRICE_CARDS"}}) {
      EXPECT_EQ(server_->Rows(kHeadOffice, std::string("SELECT ") + key + " FROM " + table +
                                               " GROUP BY " + key + " HAVING count(*) > 1"),
                std::vector<std::string>{})
          << table << " holds rows twice";
    }
  }

 public:
  // The changes and repairs of the scenarios.
  void BreakASaleInTheMiddle() {
    brokenSale_ = std::to_string(Sale(-2, 5));
    savedTime_ = shop_->Rows("SELECT time_modified FROM Selling WHERE S_ID = " + brokenSale_)[0];
    shop_->Execute("UPDATE Selling SET time_modified = NULL WHERE S_ID = " + brokenSale_);
  }
  void RepairTheBrokenSale() {
    shop_->Execute("UPDATE Selling SET time_modified = " + Literal(savedTime_) +
                   " WHERE S_ID = " + brokenSale_);
  }
  void ChangeSalesOfTodayAndYesterday() {
    for (int sale : {CardSale(0), Sale(-1, 3)}) ChangeSale(sale, "Price = Price + 1");
  }
  void AddCardPaymentToAChangedSale() { AddCardPaymentToChangedSale(CardSale(0)); }
  void DeleteAnEntryAndReuseItsNumber() {
    const int entry = Entry(-1, 0);
    const std::string id = std::to_string(entry);
    shop_->Execute("INSERT INTO employee_item_deleted (EI_ID) VALUES (" + id +
                   "); DELETE FROM Employee_Item WHERE ei_id = " + id + ";");
    AddEntry(entry, "20:00:00", "new entry under an old number");
  }
  void VoidASaleOfAnEarlierDay() {
    ChangeSale(Sale(-3, 2), "VOID = -1");
    // The day's summary must come again, with the figures as they are now.
    server_->Execute(kHeadOffice, "DELETE FROM DailyDataTB WHERE DD_RDATE = '" + Day(-3) + "'");
  }
  void ChangeACardSaleOfYesterday() { ChangeSale(CardSale(-1), "Price = Price + 2"); }
  void AddEntriesWithAndWithoutATime() {
    AddEntry(990001, "late", "");
    AddEntry(990002, "08:15:00", "");
  }
  // The till changes new sale 1002 after the export read it, as the export
  // marks sale 1001, and leaves its change mark alone: it only means "changed
  // after an upload".
  void ChangeANewSaleWhileItIsExported() {
    AddNewSales();
    shop_->Execute(
        "CREATE TRIGGER till AFTER UPDATE OF c_upload ON Selling WHEN new.S_ID = 1001 BEGIN"
        " UPDATE Selling SET Price = Price + 7, time_modified = rDate || ' 13:00:01'"
        " WHERE S_ID = 1002; END");
  }
  void StopTheTill() { shop_->Execute("DROP TRIGGER till"); }

 private:
  // The point-of-sale program changes a sale by clearing its upload mark and
  // setting its change mark.
  void ChangeSale(int sale, const std::string& set) {
    shop_->Execute("UPDATE Selling SET cc_upload = -1, c_upload = 0, " + set +
                   " WHERE S_ID = " + std::to_string(sale));
  }

  // A second card payment for a changed sale: the point-of-sale program adds
  // it to both copies of Credit2.
  void AddCardPaymentToChangedSale(int sale) {
    const std::string id = std::to_string(sale);
    ChangeSale(sale, "price_card = price_card + 5000, Price = Price + 5000");
    shop_->Execute(
        "INSERT INTO Credit2 (s_id, \"date\", RDATE, card_kind, card_name, offer_name,"
        " price_total, card_no, \"no\", is_cancel, kind, kind2, is_credit, void, SignName,"
        " c_upload, cc_upload) SELECT s_id, substr(\"date\", 1, 6) || '2359', RDATE, 'BC',"
        " 'BC카드', 'BC', 5000, '9410-5555-****-6666', '00005000', 0, 1, 1, 0, 0, NULL, 0, 0"
        " FROM Credit2 WHERE s_id = " +
        id + " LIMIT 1;" +
        CopyCardPayments("s_id = " + id + " AND price_total = 5000 AND \"no\" = '00005000'"));
  }

  // An attendance entry as the point-of-sale program writes it, not yet sent.
  void AddEntry(int id, const std::string& timeIn, const std::string& etc) {
    const std::string today = Literal(Day(0));
    shop_->Execute(
        "INSERT INTO Employee_Item (ei_id, e_id, time_in, time_out, etc, time_modified, rDate,"
        " is_serving, c_upload, cc_upload) VALUES (" +
        std::to_string(id) + ", 5, " + Literal(timeIn) + ", '22:00:00', " + Literal(etc) + ", " +
        today + " || ' 22:00:00', " + today + ", 0, 0, 0)");
  }

  std::string brokenSale_;
  std::string savedTime_;
};

// Each situation in which the head office used to end up with a row twice, a
// stale row or a row missing. After it, and after a clean run, the head office
// holds exactly the shop's rows, and the summary of every day they touch.
// Each starts from a shop whose rows have all been sent, so they run apart.
TEST_P(HeadOfficeScenarios, EveryRowOnceAndCurrentWhateverHappensDuringARun) {
  MakeShop(5, 12);
  RunPending();
  LoadPending();
  Run(GetParam());
  PrintFigures();
}

using S = HeadOfficeScenarios;
const Scenario kEverydayScenarios[] = {
    {.name = "resend while data.mdb is locked",
     .reports = Reports::Expected,
     .hold = {"data.mdb", kWriteLock},
     .resend = std::pair{-3, -1}},
    {.name = "resend that fails at a sale in the middle",
     .change = &S::BreakASaleInTheMiddle,
     .reports = Reports::Expected,
     .resend = std::pair{-3, -1},
     .repair = &S::RepairTheBrokenSale},
    {.name = "commit of the marks refused while the till reads",
     .change = &S::ChangeSalesOfTodayAndYesterday,
     .reports = Reports::Expected,
     .hold = {"data.mdb", kLongRead}},
    {.name = "card payment added to a changed sale", .change = &S::AddCardPaymentToAChangedSale},
    {.name = "deleted entry whose number comes back", .change = &S::DeleteAnEntryAndReuseItsNumber},
    {.name = "voided sale of an earlier day", .change = &S::VoidASaleOfAnEarlierDay},
    {.name = "fee table locked while a changed sale is sent",
     .change = &S::ChangeACardSaleOfYesterday,
     .reports = Reports::Expected,
     .hold = {"config.mdb", kWriteLock}},
    {.name = "clock-in time that is no time", .change = &S::AddEntriesWithAndWithoutATime},
    {.name = "new sale changed by the till while it is exported",
     .change = &S::ChangeANewSaleWhileItIsExported,
     .repair = &S::StopTheTill},
};

// "card payment added to a changed sale" -> "CardPaymentAddedToAChangedSale"
std::string TestNameOf(const char* words) {
  std::string name;
  bool wordStart = true;
  for (const char* c = words; *c; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c))) {
      wordStart = true;
    } else {
      name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
      wordStart = false;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Everyday, HeadOfficeScenarios, testing::ValuesIn(kEverydayScenarios),
                         [](const auto& info) { return TestNameOf(info.param.name); });

// The point-of-sale program trading during a run: in short transactions it
// changes sales (those without card payments) the way it changes a bill,
// clearing the upload mark, setting the change mark and moving the time of
// the change on.
class Till {
 public:
  explicit Till(const std::string& dataDb) : database_(dataDb, 60000) {
    thread_ = std::thread([this] { Trade(); });
  }
  ~Till() { Stop(); }
  Till(const Till&) = delete;
  Till& operator=(const Till&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int changes() const { return changes_; }
  int refused() const { return refused_; }

 private:
  void Trade() {
    const char* change =
        "UPDATE Selling SET Price = Price + 1, c_upload = 0, cc_upload = -1,"
        " time_modified = datetime(time_modified, '+1 second')"
        " WHERE S_ID = (SELECT S_ID FROM Selling WHERE S_ID NOT IN (SELECT s_id FROM Credit2)"
        " ORDER BY random() LIMIT 1)";
    while (!stop_) {
      if (sqlite3_exec(database_.handle(), change, nullptr, nullptr, nullptr) == SQLITE_OK) {
        ++changes_;
      } else {
        ++refused_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  }

  SqliteFile database_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> changes_ = 0;
  std::atomic<int> refused_ = 0;
  std::thread thread_;
};

// A backlog whose card payments are stored out of the order the export visits
// them, while the till keeps changing sales: it is never locked out for good,
// no change is lost, and after a clean run the head office holds every one.
TEST_F(HeadOffice, TillTradingDuringARunLosesNoChange) {
  MakeShop(5, 300);
  shop_->Execute(
      "CREATE TABLE config.stored AS SELECT * FROM config.Credit2 ORDER BY \"date\" DESC;"
      "DELETE FROM config.Credit2;"
      "INSERT INTO config.Credit2 SELECT * FROM config.stored;"
      "DROP TABLE config.stored;");
  {
    Till till(folder_->path() + "/data.mdb");
    RunPending();
    till.Stop();
    std::cout << "[ figures  ] the till changed " << till.changes() << " sales during the run\n";
    EXPECT_GT(till.changes(), 0);
    EXPECT_EQ(till.refused(), 0);
  }
  RunPending();
  LoadPending();
  ExpectShopRowsAtHeadOffice();
}

// A remark typed on two lines keeps its statement on one line of the script.
TEST_F(HeadOffice, RemarkWithALineBreakArrivesIntact) {
  MakeShop(1, 4);
  RunPending();
  LoadPending();
  shop_->Execute(
      "UPDATE Employee_Item SET cc_upload = -1, c_upload = 0,"
      " etc = 'first line' || char(13, 10) || '둘째 줄' WHERE ei_id = " +
      std::to_string(Entry(0, 0)));
  RunPending();
  LoadPending();
  ExpectShopRowsAtHeadOffice();
}

// Some loaders on Windows read the script as text and take Ctrl-Z for the
// end of the file: it goes as the server's escape \Z and arrives as itself.
TEST_F(HeadOffice, CtrlZGoesEscapedAndArrivesAsItIs) {
  MakeShop(1, 4);
  RunPending();
  LoadPending();
  const std::string sale = std::to_string(Sale(0, 1));
  shop_->Execute(
      "UPDATE Selling SET cc_upload = -1, c_upload = 0,"
      " HISTORY = 'before' || char(26) || 'after' WHERE S_ID = " +
      sale);
  RunPending();
  const std::string scripts = UploadedScripts();
  EXPECT_NE(scripts.find("'before\\Zafter'"), std::string::npos);
  EXPECT_EQ(scripts.find('\x1A'), std::string::npos) << "a Ctrl-Z as it is in the script";
  LoadPending();
  ExpectShopRowsAtHeadOffice();
  EXPECT_EQ(
      server_->Rows(kHeadOffice, "SELECT HEX(SL_HISTORY) FROM SellingTB WHERE SL_ID = " + sale),
      std::vector<std::string>{"6265666F72651A6166746572"});  // before, 0x1A, after
}

// The head office refuses a statement longer than its max_allowed_packet,
// and stops loading there; a value of 100 MB read whole fills the shop PC's
// memory. A sale whose statement would be longer than MaxStatementBytes, or
// that holds a value too long to fit one (never read, however long), is held
// back whole, with its items and card rows, named in the run log and left
// unmarked, while the rest of the run goes on. Once repaired, it goes.
TEST_F(HeadOffice, RowTooLongForTheHeadOfficeIsHeldBackWholeAndSentOnceRepaired) {
  MakeShop(2, 6);
  RunPending();
  LoadPending();
  SetMaxStatementBytes(16384);  // values longer than 65536 bytes are not read
  AddNewSales();
  const int hugeSale = 1002;              // new, a remark of 100 MB
  const int longItemSale = CardSale(-1);  // changed, an item of 100 kB
  const int longRemarkSale = Sale(0, 2);  // changed, its statement over 16384 bytes
  const std::string changed = IdList({longItemSale, longRemarkSale});
  shop_->Execute(
      "UPDATE Selling SET HISTORY = printf('%.*c', 100000000, 'h') WHERE S_ID = 1002;"
      "UPDATE Selling SET cc_upload = -1, c_upload = 0, Price = Price + 1 WHERE S_ID IN " +
      changed +
      ";"
      "UPDATE Selling_Item SET Menu = printf('%.*c', 100000, 'm') WHERE SI_ID ="
      " (SELECT min(SI_ID) FROM Selling_Item WHERE S_ID = " +
      std::to_string(longItemSale) +
      ");"
      "UPDATE Selling SET HISTORY = printf('%.*c', 20000, 'r') WHERE S_ID = " +
      std::to_string(longRemarkSale));
  const std::vector<std::string> longItemSaleBefore = HeadOfficeRowsOfSale(longItemSale);
  const std::vector<std::string> longRemarkSaleBefore = HeadOfficeRowsOfSale(longRemarkSale);

  RunPending(Reports::Expected);
  const long peakKiB = lastPeakKiB_;
  LoadPending();

  for (const int sale : {hugeSale, longItemSale}) {
    EXPECT_THAT(lastRunLines_, Contains("   Selling " + KeyName("S_ID", sale) +
                                        " not sent: value longer than 65536 bytes"));
  }
  EXPECT_THAT(lastRunLines_,
              Contains(AllOf(StartsWith("   Selling " + KeyName("S_ID", longRemarkSale) +
                                        " not sent: statement of "),
                             EndsWith(" bytes, over MaxStatementBytes 16384 (Insert Into "
                                      "SellingTB)"))));
  EXPECT_THAT(lastRunLines_, Contains("MakeSQL ... (1) Selling"));
  EXPECT_EQ(shop_->Rows("SELECT S_ID FROM Selling WHERE ifnull(c_upload, 0) = 0 ORDER BY S_ID"),
            shop_->Rows("SELECT S_ID FROM Selling WHERE S_ID IN " +
                        IdList({hugeSale, longItemSale, longRemarkSale}) + " ORDER BY S_ID"));
  // No line of a held-back sale: neither its rows nor the removal of an
  // earlier copy, which stays as it was. Every other row of the shop is there.
  EXPECT_EQ(HeadOfficeRowsOfSale(hugeSale), std::vector<std::string>{});
  EXPECT_EQ(HeadOfficeRowsOfSale(longItemSale), longItemSaleBefore);
  EXPECT_EQ(HeadOfficeRowsOfSale(longRemarkSale), longRemarkSaleBefore);
  EXPECT_EQ(server_->Rows(kHeadOffice, "SELECT SL_ID FROM SellingTB ORDER BY SL_ID"),
            shop_->Rows("SELECT S_ID FROM Selling WHERE S_ID <> 1002 ORDER BY S_ID"));
  EXPECT_EQ(server_->Rows(kHeadOffice, "SELECT SLI_ID FROM Selling_ItemTB ORDER BY SLI_ID"),
            shop_->Rows("SELECT SI_ID FROM Selling_Item WHERE S_ID <> 1002 ORDER BY SI_ID"));
  std::cout << "[ figures  ] peak resident size of the run: " << peakKiB << " KiB\n";
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory and quarantine
  // SQLite's ODBC driver reads a whole row, long value and all, before the
  // value limit can refuse it.
  if (!OnOdbc()) EXPECT_LT(peakKiB, 64 * 1024) << "the run held the value of 100 MB";
#endif

  SetMaxStatementBytes(65536);
  shop_->Execute(
      "UPDATE Selling SET HISTORY = substr(HISTORY, 1, 30000) WHERE S_ID = 1002;"
      "UPDATE Selling_Item SET Menu = '고친 메뉴' WHERE length(Menu) = 100000");
  RunPending();
  LoadPending();
  ExpectShopRowsAtHeadOffice();
}

}  // namespace
}  // namespace ferrix::test
