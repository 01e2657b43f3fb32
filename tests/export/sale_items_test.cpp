// The items of the sales export read for a batch of sales at once, against a
// real data.mdb: each sale still gets its own items in its query's order, a
// sale the till changed since the batch was read gets them as they are now,
// and a batch that cannot be read leaves each sale to raise what it raises.
#include "export/sale_items.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/shop_fixture.h"

namespace ferrix::test {
namespace {

using Strings = std::vector<std::string>;

class SaleItemsTest : public ShopTest {
 protected:
  SaleItemsTest() {
    // Items out of their sales' order, as the till adds them to open bills.
    Exec(DataDb(),
         "INSERT INTO Selling (S_ID, rDate, time_modified) VALUES"
         " (1, '2009-03-14', '2009-03-14 10:00:00'), (2, '2009-03-14', '2009-03-14 10:05:00'),"
         " (3, '2009-03-14', '2009-03-14 10:10:00'), (4, '2009-03-14', '2009-03-14 10:15:00');"
         "INSERT INTO Selling_Item (SI_ID, S_ID, Menu) VALUES"
         " (10, 2, '2a'), (11, 1, '1a'), (12, 3, '3a'), (13, 1, '1b'), (14, 4, '4a'),"
         " (15, 2, '2b')");
    JetOpenDB(database_, DataDb(), "");
    script_.SetPath(folder_ / "script.txt");
  }

  SaleItems Items(std::vector<int32_t> sales) {
    return SaleItems(*database_, std::move(sales),
                     [](const Recordset& item) { return item.Field("Menu").Text(); });
  }

  // The sale's change columns as the export reads them when it visits it.
  std::vector<Value> ChangesOf(int sale) {
    std::unique_ptr<Recordset> row;
    JetOpenRST(database_.get(), row, "SELECT * FROM Selling WHERE S_ID = " + std::to_string(sale),
               dbOpenSnapshot);
    return SaleItems::ChangesOf(*row);
  }

  void Write(SaleItems& items, int sale) { items.Write(sale, ChangesOf(sale), script_); }

  Strings Written() {
    script_.Close();
    Strings lines;
    const std::string text = ReadFile(folder_ / "script.txt");
    for (size_t begin = 0, end; (end = text.find("\r\n", begin)) != std::string::npos;
         begin = end + 2) {
      lines.push_back(text.substr(begin, end - begin));
    }
    return lines;
  }

  std::unique_ptr<Database> database_;
  UploadScript script_;
};

TEST_F(SaleItemsTest, EachSaleGetsItsItemsAndAChangedSaleIsReadAgain) {
  SaleItems items = Items({1, 2, 3});
  Write(items, 1);
  // After the batch was read: the till changes sale 2 with its change columns,
  // and an item of sale 3 behind their back, which the batch's copy hides.
  Exec(DataDb(),
       "UPDATE Selling_Item SET Menu = '2b now' WHERE SI_ID = 15;"
       "UPDATE Selling SET time_modified = '2009-03-14 11:00:00' WHERE S_ID = 2;"
       "UPDATE Selling_Item SET Menu = '3a later' WHERE SI_ID = 12");
  Write(items, 2);
  Write(items, 3);
  Write(items, 4);  // not in the list: read alone
  EXPECT_EQ(Written(), (Strings{"1a", "1b", "2a", "2b now", "3a", "4a"}));
}

TEST_F(SaleItemsTest, ABatchThatCannotBeReadLeavesEachSaleToItsOwnQuery) {
  Exec(DataDb(), "UPDATE Selling_Item SET Menu = '" + std::string(200, 'x') + "' WHERE SI_ID = 10");
  database_->SetValueLimit(100);
  SaleItems items = Items({1, 2, 3});
  Write(items, 1);
  try {
    Write(items, 2);
    ADD_FAILURE() << "sale 2 holds a value too long to read";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), kValueTooLong);
  }
  Write(items, 3);
  EXPECT_EQ(Written(), (Strings{"1a", "1b", "3a"}));
}

}  // namespace
}  // namespace ferrix::test
