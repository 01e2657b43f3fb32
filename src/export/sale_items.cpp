/*
 * Supplies the statements of one sale's items to the upload script out of a batch read for up to
 * kSalesPerLookUp sales. Write looks in the batch first, lets LoadBatchAt replace it when the sale
 * lies a little further on in the list, and otherwise queries the sale alone. The batch and next_
 * are state shared between calls, and next_ only moves forward, so sales gain from the batch only
 * when they are asked for in list order.
 */
#include "export/sale_items.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "db/convert.h"
#include "export/mark_batch.h"
#include "export/source_rows.h"

namespace ferrix {
namespace {

constexpr char kItemsFrom[] =
    "SELECT Selling_Item.*, Set_Menu1.name as MenuName  FROM Selling_Item Left Join Set_Menu1 "
    "ON Selling_Item.sm1_id = Set_Menu1.sm1_id  WHERE s_id ";

// How far ahead of the last batch a sale is looked for in the list.
constexpr size_t kLookAhead = 4 * kSalesPerLookUp;

std::string ChangesOfSalesQuery() {
  std::string query = "SELECT s_ID";
  for (const std::string_view column : kChangeColumns) query += ", " + std::string(column);
  return query + " FROM Selling WHERE s_ID " + SalesList();
}

}  // namespace

SaleItems::SaleItems(Database& database, std::vector<int32_t> sales, BuildStatement build)
    : database_(database), sales_(std::move(sales)), build_(std::move(build)) {}

std::vector<Value> SaleItems::ChangesOf(const Recordset& sale) {
  std::vector<Value> changes;
  for (const std::string_view column : kChangeColumns) changes.push_back(sale.Field(column));
  return changes;
}

void SaleItems::Write(int32_t sale, const std::vector<Value>& changes, UploadScript& script) {
  auto found = batch_.find(sale);
  if (found == batch_.end() && LoadBatchAt(sale)) found = batch_.find(sale);
  // A sale with items but no row in Selling has empty changes, so it never matches and is read
  // alone.
  if (found == batch_.end() || found->second.changes != changes) {
    WriteAlone(sale, script);
    return;
  }
  Sale read = std::move(found->second);
  // An entry serves once: it is erased before its statements are written.
  batch_.erase(found);
  for (const std::string& statement : read.statements) script.Write(statement);
  if (read.error) throw *read.error;
}

// The batch of the sales from this one on, if the list holds it.
bool SaleItems::LoadBatchAt(int32_t sale) {
  const auto from = sales_.begin() + static_cast<std::ptrdiff_t>(next_);
  const auto end =
      sales_.begin() + static_cast<std::ptrdiff_t>(std::min(sales_.size(), next_ + kLookAhead));
  // With next_ at 256 in a list of 2000, places 256 to 1279 are searched; a sale found at 300
  // loads 300 to 555 and sets next_ to 556.
  const auto at = std::find(from, end, sale);
  if (at == end) return false;
  const size_t first = static_cast<size_t>(at - sales_.begin());
  const size_t count = std::min(kSalesPerLookUp, sales_.size() - first);
  // Moved on before reading, so a batch that fails is not tried again for each of its sales.
  next_ = first + count;
  batch_.clear();
  try {
    ReadBatch(std::span(sales_).subspan(first, count));
    return true;
  } catch (const Error&) {
    batch_.clear();  // its sales are read alone, and raise what they raise
    return false;
  }
}

void SaleItems::ReadBatch(std::span<const int32_t> sales) {
  const std::vector<Value> ids = SalesListParameters(sales);

  std::unique_ptr<Recordset> items =
      OpenRows(&database_, kItemsFrom + SalesList(), dbOpenSnapshot, ids);
  VisitRows(*items, [&] {
    Sale& sale = batch_[ToLng(items->Field("S_ID"))];
    if (sale.error) return;
    try {
      sale.statements.push_back(build_(*items));
    } catch (const Error& error) {
      // Kept instead of thrown, so the other sales of the batch still get their statements.
      sale.error = error;
    }
  });
  items->Close();

  std::unique_ptr<Recordset> changes =
      OpenRows(&database_, ChangesOfSalesQuery(), dbOpenSnapshot, ids);
  VisitRows(*changes, [&] { batch_[ToLng(changes->Field("s_ID"))].changes = ChangesOf(*changes); });
  changes->Close();
}

void SaleItems::WriteAlone(int32_t sale, UploadScript& script) const {
  std::unique_ptr<Recordset> items =
      OpenRows(&database_, std::string(kItemsFrom) + "= ?", dbOpenDynaset, {sale});
  VisitRows(*items, [&] { script.Write(build_(*items)); });
  items->Close();
}

}  // namespace ferrix
