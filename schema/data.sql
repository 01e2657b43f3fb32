-- data.mdb: the sales with their items and card payments, and the
-- employees' attendance. Flags hold -1 (true) or 0 as Jet stores them;
-- dates are ISO texts; c_upload is -1 once a row is uploaded, 0 or NULL
-- before; cc_upload is -1 when an uploaded row changed since.

CREATE TABLE Set_Menu1 (
  sm1_id INTEGER PRIMARY KEY,  -- menu group
  name TEXT
);

-- One row per bill.
CREATE TABLE Selling (
  S_ID INTEGER PRIMARY KEY,
  Class TEXT,                    -- kind of sale: hall, take-away, delivery
  C_ID INTEGER,                  -- registered customer, 0 for none
  ST_ID INTEGER,                 -- table number
  "Table" TEXT,                  -- table name printed on the bill
  Name TEXT,                     -- employee who served
  CUSTOMER_NO INTEGER,           -- guests
  PAPER_NO TEXT,                 -- receipt numbers
  paper_no2 TEXT,
  paper_no3 TEXT,
  "no" INTEGER,                  -- order number of the day
  include_vat INTEGER,
  include_service INTEGER,
  Price INTEGER,                 -- Price_Tot less discounts
  Price_Tot INTEGER,             -- items at menu price
  price_payment INTEGER,         -- amount paid
  Price_Discount INTEGER,        -- menu and customer discounts together
  str_discount TEXT,             -- reason of the discount
  price_menu_discount INTEGER,
  price_customer_discount INTEGER,
  price_credit INTEGER,          -- put on the customer's account
  price_card INTEGER,
  card_class TEXT,
  price_first_payment INTEGER,   -- deposit taken with the booking
  price_ticket INTEGER,          -- gift tickets taken in payment
  price_free_gift INTEGER,       -- free-gift vouchers taken in payment
  price_coupon INTEGER,
  Price_Service INTEGER,         -- value of the items given free
  Price_Service_org INTEGER,     -- the same as first booked
  price_return INTEGER,
  price_vat INTEGER,
  price_gratuity INTEGER,        -- service charge
  price_payout INTEGER,          -- cash paid out on the bill
  IS_JOIN INTEGER,               -- tables joined
  HISTORY TEXT,
  rDate DATE,                    -- business date
  time_modified DATETIME,
  CUSTOMER_NO_Male INTEGER,
  CUSTOMER_NO_Female INTEGER,
  change_name TEXT,              -- who changed the bill after closing it, and why
  change_cause TEXT,
  time_modified2 DATETIME,       -- when
  CUSTOMER_NO_Age TEXT,
  CUSTOMER_NO_Party TEXT,
  VOID INTEGER,
  price_change INTEGER,          -- price corrections at closing
  price_trim INTEGER,            -- rounding of the amount paid, up or down
  c_upload INTEGER,
  cc_upload INTEGER
);
CREATE INDEX Selling_rDate ON Selling (rDate);

CREATE TABLE Selling_Item (
  SI_ID INTEGER PRIMARY KEY,
  S_ID INTEGER,                  -- the bill
  ST_ID INTEGER,
  SM1_ID INTEGER,                -- menu group, Set_Menu1
  SM2_ID INTEGER,                -- menu subgroup
  SM3_ID INTEGER,                -- menu
  Menu TEXT,
  "no" INTEGER,                  -- quantity
  cancel_no INTEGER,             -- quantity cancelled
  selling_price INTEGER,         -- unit price
  amount_cost INTEGER,           -- cost of the quantity
  amount_price INTEGER,          -- price of the quantity, 0 for an item given free
  amount_discount INTEGER,
  Class TEXT,
  class_str TEXT,
  Name TEXT,                     -- employee who took the order
  is_package INTEGER,
  is_first_payment INTEGER,
  is_cancel INTEGER,
  is_service INTEGER,            -- given free
  is_cutting INTEGER,
  time_modified DATETIME,
  rDate DATE,
  price_change_item INTEGER,
  origincomp TEXT,               -- origin of the main ingredient
  is_ticket INTEGER,
  VOID INTEGER
);
CREATE INDEX Selling_Item_S_ID ON Selling_Item (S_ID);
CREATE INDEX Selling_Item_rDate ON Selling_Item (rDate);

-- Card payments; the point-of-sale program keeps a second copy in config.mdb.
CREATE TABLE Credit2 (
  s_id INTEGER,                  -- the bill, 0 for a payment outside sales
  "date" TEXT,                   -- 'yyMMddhhnn'
  RDATE DATE,
  card_kind TEXT,                -- Credit_code.Card_Kind
  card_name TEXT,
  offer_name TEXT,               -- acquirer
  price_total INTEGER,
  card_no TEXT,
  "no" TEXT,                     -- approval number
  is_cancel INTEGER,
  kind INTEGER,                  -- 1 card, 3 cash receipt
  kind2 INTEGER,                 -- 1 approval, 2 cancellation
  is_credit INTEGER,             -- paid into a customer's account
  void INTEGER,
  SignName TEXT,
  c_upload INTEGER,
  cc_upload INTEGER
);
CREATE INDEX Credit2_s_id ON Credit2 (s_id);

-- Money owed on customer accounts and settled.
CREATE TABLE credit_terminate (
  rdate DATE,
  price INTEGER
);

CREATE TABLE Employee_Item (
  ei_id INTEGER PRIMARY KEY,
  e_id INTEGER,                  -- employee, 0 for an entry not yet assigned
  time_in TIME,
  time_out TIME,
  etc TEXT,
  time_modified DATETIME,
  rDate DATE,
  is_serving INTEGER,            -- still on duty
  c_upload INTEGER,
  cc_upload INTEGER
);

-- Uploaded attendance entries deleted since, waiting to be removed on the server.
CREATE TABLE employee_item_deleted (
  EI_ID INTEGER
);

-- Stored queries of the daily settlement; voided bills, cancelled items
-- and items of voided bills count nowhere.

CREATE VIEW qryRstCreditTerminate AS
SELECT rdate,
       Sum(price) AS prices
  FROM credit_terminate
 GROUP BY rdate;

CREATE VIEW qryRstSellingItemSum AS
SELECT rDate AS rdate,
       Sum(amount_cost) AS cost_amounts,
       Sum(amount_price - amount_discount - amount_cost) AS margin_amounts
  FROM Selling_Item
 WHERE Coalesce(is_cancel, 0) = 0
   AND Coalesce(VOID, 0) = 0
 GROUP BY rDate;

CREATE VIEW qryRstSelling AS
SELECT rDate AS rdate,
       Sum(price_credit) AS price_credits,
       Sum(Price_Discount) AS price_discounts,
       Sum(Price_Service) AS price_services,
       Sum(price_coupon) AS price_coupons,
       Sum(price_ticket) AS price_tickets,
       Sum(price_free_gift) AS price_free_gifts,
       Sum(price_gratuity) AS price_gratuitys,
       Sum(price_payout) AS price_payouts,
       Sum(price_vat) AS price_vats,
       Sum(CUSTOMER_NO) AS customer_nos,
       Sum(CUSTOMER_NO_Male) AS customer_nos_male,
       Sum(CUSTOMER_NO_Female) AS customer_nos_female,
       Count(*) AS team_nos,
       Sum(price_coupon > 0) AS coupons  -- bills paid partly by coupon
  FROM Selling
 WHERE Coalesce(VOID, 0) = 0
 GROUP BY rDate;

CREATE VIEW qryRstSum AS
SELECT rDate AS rdate,
       Sum(Price_Tot) AS sa
  FROM Selling
 WHERE Coalesce(VOID, 0) = 0
 GROUP BY rDate;
