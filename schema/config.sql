-- config.mdb: the shop's settings, card payments and customer accounts.
-- Flags hold -1 (true) or 0 as Jet stores them; dates are ISO texts;
-- c_upload is -1 once a row is uploaded, 0 or NULL before.

-- One row.
CREATE TABLE set_basic (
  jobtime_start INTEGER,                 -- hour at which the business day starts
  rate_surtax INTEGER,                   -- VAT in percent
  enable_rate_surtax INTEGER,
  include_rate_surtax INTEGER,           -- prices include VAT
  enable_rate_sacrifice_price INTEGER,   -- a service charge is levied
  include_rate_sacrifice_price INTEGER   -- prices include it
);

-- Staff and seats; each row is in force from its rDate on.
CREATE TABLE set_basic2 (
  si2_id INTEGER PRIMARY KEY,
  rDate DATETIME,
  num_employee INTEGER,
  num_table INTEGER
);

-- Counters of one business day.
CREATE TABLE set_basic3 (
  rdate DATE PRIMARY KEY,
  hand_amount INTEGER,   -- cash in the drawer at opening
  num_drawer INTEGER,    -- drawer openings, per drawer
  num_drawer2 INTEGER,
  num_drawer3 INTEGER,
  num_paper INTEGER,     -- bills printed
  num_cancel INTEGER     -- cancellations
);

CREATE TABLE booking (
  indate DATE,           -- day of the visit
  first_payment INTEGER  -- deposit
);

-- Card payments, the copy that the card payment upload reads.
CREATE TABLE Credit2 (
  s_id INTEGER,          -- the bill, 0 for a payment outside sales
  "date" TEXT,           -- 'yyMMddhhnn'
  RDATE DATE,
  card_kind TEXT,        -- Credit_code.Card_Kind
  card_name TEXT,
  offer_name TEXT,       -- acquirer
  price_total INTEGER,
  card_no TEXT,
  "no" TEXT,             -- approval number
  is_cancel INTEGER,
  kind INTEGER,          -- 1 card, 3 cash receipt
  kind2 INTEGER,         -- 1 approval, 2 cancellation
  is_credit INTEGER,     -- paid into a customer's account
  void INTEGER,
  SignName TEXT,
  c_upload INTEGER
);
CREATE INDEX Credit2_date ON Credit2 ("date");

CREATE TABLE Credit_code (
  Card_Kind TEXT PRIMARY KEY,
  Rate REAL              -- fee in percent
);

-- Sales to registered customers.
CREATE TABLE customer_selling_sum (
  ss_id INTEGER PRIMARY KEY,
  c_id INTEGER,
  rdate DATE,
  price INTEGER,
  mileage INTEGER,       -- points earned
  c_upload INTEGER
);

-- Money paid into customer accounts.
CREATE TABLE credit_receipt (
  rdate DATE,
  etc TEXT,              -- means of payment: '카드', '현금', '수표'
  price_in INTEGER
);

-- Gift tickets sold.
CREATE TABLE ticket_sale (
  rdate DATE,
  price INTEGER
);

-- Free gifts handed out.
CREATE TABLE free_gift (
  rdate DATE,
  qty INTEGER
);

-- Stored queries of the daily settlement.

-- Ordered by its groups, as Jet returns a grouping query: the settlement
-- takes the last row of each means of payment, and SQLite's own order of
-- groups changes with the indexes the file happens to have.
CREATE VIEW qryRstCredit AS
SELECT rdate,
       etc,
       Sum(price_in) AS price_ins
  FROM credit_receipt
 GROUP BY rdate, etc
 ORDER BY rdate, etc;

CREATE VIEW qryRstTicket AS
SELECT rdate,
       Sum(price) AS price_gets
  FROM ticket_sale
 GROUP BY rdate;

CREATE VIEW qryRstFreeGift AS
SELECT rdate,
       Sum(qty) AS nos
  FROM free_gift
 GROUP BY rdate;

-- One row per card payment; day is its business day (RDATE) as 'yy.MM.dd',
-- so that a payment after midnight counts on the day of its sale, as every
-- other figure does; a payment without RDATE keeps the day of its clock
-- time. Voided payments are left out.
CREATE VIEW qryCardItem AS
SELECT Coalesce(substr(RDATE, 3, 2) || '.' || substr(RDATE, 6, 2) || '.' || substr(RDATE, 9, 2),
                substr("date", 1, 2) || '.' || substr("date", 3, 2) || '.' || substr("date", 5, 2))
         AS day,
       price_total AS price_cards,
       kind,
       kind2,
       is_cancel,
       s_id,
       is_credit
  FROM Credit2
 WHERE Coalesce(void, 0) = 0;
