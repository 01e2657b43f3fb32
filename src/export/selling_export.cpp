// Sales into SellingTB with their items into Selling_ItemTB and, for a sale
// changed after an upload, its card payments into CardItemTB.
#include <optional>

#include "db/checked.h"
#include "db/convert.h"
#include "export/card_item.h"
#include "export/export.h"
#include "export/head_office_text.h"
#include "export/insert_statement.h"
#include "export/mark_batch.h"
#include "export/period.h"
#include "export/row_export.h"
#include "export/sale_items.h"
#include "export/script_procedure.h"
#include "export/script_run.h"
#include "export/source_rows.h"

namespace ferrix {
namespace {

// SaleInsert picks the name at Weekday() - 1, so the order is fixed: Weekday() 1 gives index 0,
// Sunday, and 7 gives index 6, Saturday.
const char* const kWeekdayNames[] = {"일", "월", "화", "수", "목", "금", "토"};

// The statement numbers that its error reports give (Erl).
constexpr int kBuildQuery = 1, kOpenData = 2, kOpenSales = 3, kVisitSales = 4, kReadSale = 5,
              kWriteSale = 6, kWriteItems = 7, kWriteCards = 8, kMarkSale = 9, kSetMarks = 10,
              kLogLine = 11;

// What a sale row needs before its statements are built.
struct SaleFacts {
  // From time_modified; SaleInsert splits it into the date, weekday and time columns.
  DateTime modified;
  // Price_Service less Price_Service_org, which SaleInsert takes off three of the sale's amounts.
  int32_t serviceDifference = 0;
};

// ExportRow does the whole of one sale: its facts, its own statement, its items, its cards if it
// was changed, and then its marks. It sets step_ before each stage, so that an error report names
// the stage that failed. The source rows and the id list of items_ both come from SourceRows and
// must keep the same order.
class SellingExport final : public RowExport {
 public:
  // The numbers fill Steps by position. Opening the rows and removing the period share kOpenSales,
  // so a failure in either is reported as statement 3.
  SellingExport(const ExportSettings& run, ScriptRun& scriptRun)
      : RowExport(
            run, scriptRun, "MakeSQL_Selling", run.DataDbPath,
            {kBuildQuery, kOpenData, kOpenSales, kOpenSales, kVisitSales, kSetMarks, kLogLine},
            "MakeSQL ... (1) Selling") {}

 private:
  std::string SourceQuery() const override;
  std::string SourceRows() const;
  void OpenMoreRows() override;
  void CloseMoreRows() override { items_.reset(); }
  void WritePeriodRemovals() override;
  void ExportRow() override;
  SaleFacts ReadFacts() const;
  std::string EarlierCopyRemovals(int32_t saleId) const;
  std::string SaleInsert(const SaleFacts& facts) const;
  std::string ItemInsert(const Recordset& item) const;
  void ExportItems(int32_t saleId);
  void ExportCards(int32_t saleId);

  // Passed through SqlStr once, for the statements that EarlierCopyRemovals puts together by hand.
  // run_ belongs to the base class and is therefore set before these members.
  const std::string group_ = SqlStr(run_.Group);
  const std::string sangho_ = SqlStr(run_.Sangho);
  // Empty until OpenMoreRows, because it needs the open database. It keeps a reference to *db_, so
  // CloseMoreRows drops it and it must not be used once the database is gone.
  std::optional<SaleItems> items_;
};

// Clears sales and items only. A resend writes no card payments from here, since ExportRow treats
// no sale as changed then, so CardItemTB is left alone.
void SellingExport::WritePeriodRemovals() {
  scriptRun_.script.Write(PeriodRemoval(run_, "SellingTB", "SL"));
  scriptRun_.script.Write(PeriodRemoval(run_, "Selling_ItemTB", "SLI"));
}

std::string SellingExport::SourceQuery() const {
  return "SELECT *" + SourceRows();
}

// The source query after its column list.
std::string SellingExport::SourceRows() const {
  // A resend takes every sale of the period, both end days included, whatever its marks. Otherwise
  // the sales not yet uploaded are taken; the test for null is needed because a null c_upload does
  // not equal 0 and the row would be passed over.
  const std::string rows = run_.ResendPeriod
                               ? " FROM Selling  Where rDate >= #" + PeriodBound(run_.DateFrom) +
                                     "#   And rDate <= #" + PeriodBound(run_.DateTo) + "#"
                               : " FROM Selling WHERE (c_upload = 0 Or c_upload is null)";
  // s_ID settles the order within a day. Without it the source and the id list could order the
  // same day differently, and SaleItems, which searches only forward, would read more sales alone.
  return rows + " Order By rDate, s_ID";
}

// The sales' ids in the source's order, for the items read by batch.
void SellingExport::OpenMoreRows() {
  // This is a second query over the same condition. A sale that turns up in only one of the two
  // results does no harm: one missing from the list is read alone, and one that is never visited
  // is just not written.
  items_.emplace(*db_, SaleIds(*db_, "SELECT s_ID" + SourceRows()),
                 [this](const Recordset& item) { return ItemInsert(item); });
}

void SellingExport::ExportRow() {
  step_ = kReadSale;
  marks_->BeginRow(*rows_, "Selling", kChangeColumns);
  const SaleFacts facts = ReadFacts();
  const int32_t saleId = ToLng(rows_->Field("S_ID"));
  // cc_upload tells that the sale was changed after an upload, so an earlier copy has to be
  // removed first. In a resend WritePeriodRemovals deals with the earlier copies, so the flag is
  // not looked at.
  const bool changed = !run_.ResendPeriod && ToBool(rows_->Field("cc_upload"));
  step_ = kWriteSale;
  // Removals and insert go in one Write, which refuses the whole text if one of its lines is over
  // the limit. The removals can therefore not enter the script without the row that replaces them.
  scriptRun_.script.Write((changed ? EarlierCopyRemovals(saleId) : "") + SaleInsert(facts));
  step_ = kWriteItems;
  ExportItems(saleId);
  step_ = kWriteCards;
  // EarlierCopyRemovals has deleted the sale's rows in CardItemTB, so they must be written again
  // here.
  if (changed) ExportCards(saleId);
  step_ = kMarkSale;
  // Clearing cc_upload along with setting c_upload keeps the next export from taking the sale for
  // a changed one.
  marks_->Mark(*rows_, "Selling", {{"c_upload", kUploaded}, {"cc_upload", 0}});
  scriptRun_.tally.Touch(rows_->Field("rDate"));
  marks_->EndRow();
}

SaleFacts SellingExport::ReadFacts() const {
  // Subtracted in 64 bits, as two 32-bit amounts can differ by more than 32 bits hold; CheckedLong
  // then narrows the result.
  const int64_t difference =
      int64_t{ToLng(rows_->Field("Price_Service"))} - ToLng(rows_->Field("Price_Service_org"));
  return {DateOf(rows_->Field("time_modified")), CheckedLong(difference)};
}

// Each removal names group and sangho besides the id, so a row with the same id under another
// group or sangho stays. Each ends with CR LF: the script measures its limit line by line, and the
// insert that follows starts on a line of its own.
std::string SellingExport::EarlierCopyRemovals(int32_t saleId) const {
  const std::string id = std::to_string(saleId);
  return "Delete From SellingTB      WHERE SL_ID  =" + id + " And SL_GROUP ='" + group_ +
         "' And SL_SANGHO ='" + sangho_ + "';\r\n" +
         "Delete From Selling_ItemTB WHERE SLI_SL_ID =" + id + " And SLI_GROUP='" + group_ +
         "' And SLI_SANGHO='" + sangho_ + "';\r\n" +
         "Delete From CardItemTB     WHERE CI_S_ID=" + id + " And CI_GROUP ='" + group_ +
         "' And CI_SANGHO ='" + sangho_ + "';\r\n";
}

std::string SellingExport::SaleInsert(const SaleFacts& facts) const {
  const Recordset& sale = *rows_;
  // With Price_Service 1500 and Price_Service_org 1000 the difference is 500, so a Price of 20000
  // is sent as 19500. Price, Price_Tot and price_payment are lowered this way; SL_PRICE_SERVICE
  // still carries the full 1500.
  auto lessService = [&](const char* field) {
    return CheckedLong(int64_t{ToLng(sale.Field(field))} - facts.serviceDifference);
  };
  InsertStatement insert("SellingTB", " ) ", "Values (");
  insert.Text("SL_GROUP", run_.Group);
  insert.Text("SL_SANGHO", run_.Sangho);
  insert.Text("SL_CHAIRMAN", run_.Chairman);
  insert.Number("SL_ID", ToLng(sale.Field("S_ID")));
  insert.Text("SL_CLASS", sale.Field("Class"));
  insert.Number("SL_C_ID", ToLng(sale.Field("C_ID")));
  insert.Number("SL_ST_ID", ToLng(sale.Field("ST_ID")));
  insert.Text("SL_TABLE", sale.Field("Table"));
  insert.Text("SL_NAME", sale.Field("Name"));
  insert.Number("SL_CUSTOMER_CNT", ToLng(sale.Field("CUSTOMER_NO")));
  insert.Text("SL_PAPER_NO", sale.Field("PAPER_NO"));
  insert.Text("SL_PAPER_NO2", sale.Field("paper_no2"));
  insert.Text("SL_PAPER_NO3", sale.Field("paper_no3"));
  insert.Text("SL_NO", sale.Field("no"));
  insert.Quoted("SL_INCLUDE_VAT", FlagDigit(sale.Field("include_vat")));
  insert.Quoted("SL_INCLUDE_SERVICE", FlagDigit(sale.Field("include_service")));
  insert.Number("SL_PRICE", lessService("Price"));
  insert.Number("SL_PRICE_TOT", lessService("Price_Tot"));
  insert.Number("SL_PRICE_PAYMENT", lessService("price_payment"));
  insert.Number("SL_PRICE_DISCOUNT", ToLng(sale.Field("Price_Discount")));
  insert.Text("SL_STR_DISCOUNT", sale.Field("str_discount"));
  insert.Number("SL_PRICE_MENU_DISCOUNT", ToLng(sale.Field("price_menu_discount")));
  insert.Number("SL_PRICE_CUSTOMER_DISCOUNT", ToLng(sale.Field("price_customer_discount")));
  insert.Number("SL_PRICE_CREDIT", ToLng(sale.Field("price_credit")));
  insert.Number("SL_PRICE_CARD", ToLng(sale.Field("price_card")));
  insert.Text("SL_CARD_CLASS", sale.Field("card_class"));
  insert.Number("SL_PRICE_FIRST_PAYMENT", ToLng(sale.Field("price_first_payment")));
  insert.Number("SL_PRICE_TICKET", ToLng(sale.Field("price_ticket")));
  insert.Number("SL_PRICE_FREE_GIFT", ToLng(sale.Field("price_free_gift")));
  insert.Number("SL_PRICE_COUPON", ToLng(sale.Field("price_coupon")));
  insert.Number("SL_PRICE_SERVICE", ToLng(sale.Field("Price_Service")));
  insert.Number("SL_PRICE_RETURN", ToLng(sale.Field("price_return")));
  insert.Number("SL_PRICE_VAT", ToLng(sale.Field("price_vat")));
  insert.Number("SL_PRICE_GRATUITY", ToLng(sale.Field("price_gratuity")));
  insert.Number("SL_PRICE_PAYOUT", ToLng(sale.Field("price_payout")));
  insert.Quoted("SL_IS_JOIN", FlagDigit(sale.Field("IS_JOIN")));
  insert.Text("SL_HISTORY", sale.Field("HISTORY"));
  insert.Text("SL_RDATE", sale.Field("rDate"));
  insert.Text("SL_MODI_DATE", facts.modified.Format("yyyy-MM-dd"));
  insert.Text("SL_MODI_WEEK", kWeekdayNames[facts.modified.Weekday() - 1]);
  insert.Text("SL_MODI_TIME", facts.modified.Format("hh:nn:ss"));
  insert.Number("SL_CUSTOMER_MALE", ToLng(sale.Field("CUSTOMER_NO_Male")));
  insert.Number("SL_CUSTOMER_FEMALE", ToLng(sale.Field("CUSTOMER_NO_Female")));
  insert.Text("SL_CHANGE_NAME", sale.Field("change_name"));
  insert.Text("SL_CHANGE_CAUSE", sale.Field("change_cause"));
  insert.Text("SL_MODI_TIME2", sale.Field("time_modified2"));
  insert.Text("SL_CUSTOMER_NO_AGE", sale.Field("CUSTOMER_NO_Age"));
  insert.Text("SL_CUSTOMER_NO_PARTY", sale.Field("CUSTOMER_NO_Party"));
  insert.Number("SL_UPLOAD", 0);
  insert.Quoted("SL_VOID", FlagDigit(sale.Field("VOID")));
  return insert.Statement();
}

// Called by SaleItems with the recordset standing on the item, from the batch query or from the
// query of one sale. Both share the same column list, so a field read here must be in kItemsFrom.
// What it raises in a batch is kept and raised when that sale is written.
std::string SellingExport::ItemInsert(const Recordset& item) const {
  InsertStatement insert("Selling_ItemTB", " ) ", " Values (");
  insert.Text("SLI_GROUP", run_.Group);
  insert.Text("SLI_SANGHO", run_.Sangho);
  insert.Text("SLI_CHAIRMAN", run_.Chairman);
  insert.Number("SLI_ID", ToLng(item.Field("SI_ID")));
  insert.Number("SLI_SL_ID", ToLng(item.Field("S_ID")));
  insert.Number("SLI_TABLENO", ToLng(item.Field("ST_ID")));
  insert.Number("SLI_MENU1", ToLng(item.Field("SM1_ID")));
  // Comes from Set_Menu1 through the left join, so it is null for an item whose sm1_id has no
  // match there.
  insert.Text("SLI_IS_MENUGRP", item.Field("MenuName"));
  insert.Number("SLI_MENU2", ToLng(item.Field("SM2_ID")));
  insert.Number("SLI_MENU3", ToLng(item.Field("SM3_ID")));
  insert.Text("SLI_MENUNAME", item.Field("Menu"));
  insert.Text("SLI_QTY", item.Field("no"));
  insert.Text("SLI_CANCELNO", item.Field("cancel_no"));
  insert.Text("SLI_PRICE", item.Field("selling_price"));
  insert.Text("SLI_AMT_COST", item.Field("amount_cost"));
  insert.Text("SLI_AMT_PRICE", item.Field("amount_price"));
  insert.Text("SLI_AMT_DISCOUNT", item.Field("amount_discount"));
  insert.Text("SLI_CLASS", item.Field("Class"));
  insert.Text("SLI_CLASS_STR", item.Field("class_str"));
  insert.Text("SLI_NAME", item.Field("Name"));
  insert.Quoted("SLI_IS_PACKAGE", AbsoluteDigits(item.Field("is_package")));
  insert.Quoted("SLI_IS_FIRST_PAYMENT", AbsoluteDigits(item.Field("is_first_payment")));
  insert.Quoted("SLI_IS_CANCEL", AbsoluteDigits(item.Field("is_cancel")));
  insert.Quoted("SLI_IS_SERVICE", AbsoluteDigits(item.Field("is_service")));
  insert.Quoted("SLI_IS_CUTTING", AbsoluteDigits(item.Field("is_cutting")));
  insert.Text("SLI_TIME_MODIFIED", item.Field("time_modified"));
  insert.Text("SLI_RDATE", item.Field("rDate"));
  insert.Number("SLI_PRICE_CHANGE_ITEM", ToLng(item.Field("price_change_item")));
  insert.Text("SLI_ORIGINCOMP", item.Field("origincomp"));
  insert.Quoted("SLI_IS_TICKET", AbsoluteDigits(item.Field("is_ticket")));
  insert.Quoted("SLI_VOID", AbsoluteDigits(item.Field("VOID")));
  return insert.Statement();
}

void SellingExport::ExportItems(int32_t saleId) {
  // The change columns are taken from the row as it stands now, which lets SaleItems notice a sale
  // that changed after its batch was read.
  items_->Write(saleId, SaleItems::ChangesOf(*rows_), scriptRun_.script);
}

void SellingExport::ExportCards(int32_t saleId) {
  // Takes all cards of the sale without looking at their own c_upload, because the removal took
  // out those sent before as well.
  std::unique_ptr<Recordset> cards = OpenRows(
      db_.get(), std::string(kCardQueryColumns) + ", cc_upload  FROM Credit2  Where s_id=?",
      dbOpenDynaset, {saleId});
  VisitRows(*cards, [&] {
    scriptRun_.script.Write(CardItemInsert(run_, scriptRun_, *cards, SignNameForm::AbsoluteNumber));
    // Falls between BeginRow and EndRow of the sale, so the card's mark belongs to the same row of
    // the batch as the sale's.
    marks_->Mark(*cards, "Credit2", {{"c_upload", kUploaded}});
  });
  cards->Close();
}

}  // namespace

bool MakeSQL_Selling(const ExportSettings& run, ScriptRun& scriptRun) {
  // A new exporter for each call, so no items, marks or step carry over from an earlier run.
  return SellingExport(run, scriptRun).Run();
}

}  // namespace ferrix
