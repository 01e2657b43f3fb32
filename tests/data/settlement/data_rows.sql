-- data.mdb rows of the fixture days (see config_rows.sql).

INSERT INTO credit_terminate VALUES ('2009-03-14', 45000);
INSERT INTO credit_terminate VALUES ('2009-03-14', 5000);

-- Bill 5 is voided: it counts in JumunCnt, MagaChange and Updown only.
INSERT INTO Selling (S_ID, rDate, VOID, Price_Tot, Price_Discount, price_credit, Price_Service,
                     price_coupon, price_ticket, price_free_gift, price_gratuity, price_payout,
                     price_vat, CUSTOMER_NO, CUSTOMER_NO_Male, CUSTOMER_NO_Female,
                     price_change, price_trim) VALUES
  (1, '2009-03-14', 0, 30000, 3000, 0, 0, 0, 0, 0, 2700, 0, 2455, 3, 2, 1, 500, -10),
  (2, '2009-03-14', 0, 20000, 0, 20000, 8000, 0, 0, 0, 0, 1000, 1818, 2, 1, 1, 0, 0),
  (3, '2009-03-14', 0, 16000, 1000, 0, 0, 5000, 0, 3000, 0, 0, 1455, 5, 2, 3, 0, -50),
  (4, '2009-03-14', 0, 24000, 0, 0, 0, 0, 10000, 0, 0, 0, 2182, 1, 0, 1, -200, 0),
  (5, '2009-03-14', -1, 99000, 900, 900, 900, 900, 900, 900, 900, 900, 900, 9, 4, 5, 300, -90),
  (6, '2009-03-13', 0, 11000, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 2, 1, 1, 7, -1);

-- Item 6 is cancelled and item 7 voided: neither is in qryRstSellingItemSum,
-- but item 7 is a service item.
INSERT INTO Selling_Item (SI_ID, S_ID, rDate, amount_cost, amount_price, amount_discount,
                          is_cancel, is_service, VOID) VALUES
  (1, 1, '2009-03-14', 12000, 30000, 3000, 0, 0, 0),
  (2, 2, '2009-03-14', 4000, 20000, 0, 0, 0, 0),
  (3, 2, '2009-03-14', 3200, 0, 0, 0, -1, 0),
  (4, 3, '2009-03-14', 6000, 16000, 1000, 0, 0, 0),
  (5, 4, '2009-03-14', 9600, 24000, 0, 0, 0, 0),
  (6, 4, '2009-03-14', 1000, 5000, 0, -1, 0, 0),
  (7, 5, '2009-03-14', 5000, 99000, 0, 0, -1, -1),
  (8, 6, '2009-03-13', 700, 0, 0, 0, -1, 0);
