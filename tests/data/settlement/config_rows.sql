-- config.mdb rows of the fixture days. The day worked out by hand is
-- 2009-03-14 (day_2009-03-14.txt); 2009-03-13 and 2009-03-15 are its
-- neighbours in the three-day export.

-- VAT 10 % enabled; no service charge levied.
INSERT INTO set_basic VALUES (0, 10, -1, -1, 0, 0);

-- Walked newest first: 4 is dated later on 2009-03-14 (in force from the
-- 15th), 3 has no date, 2 is dated after the day, 1 is in force.
INSERT INTO set_basic2 VALUES (1, '2009-01-01 00:00:00', 10, 20);
INSERT INTO set_basic2 VALUES (2, '2009-06-01 00:00:00', 12, 24);
INSERT INTO set_basic2 VALUES (3, NULL, 99, 99);
INSERT INTO set_basic2 VALUES (4, '2009-03-14 15:00:00', 11, 22);

-- rdate, hand_amount, num_drawer, num_drawer2, num_drawer3, num_paper, num_cancel
INSERT INTO set_basic3 VALUES ('2009-03-14', 100000, 5, 2, 1, 37, 3);
INSERT INTO set_basic3 VALUES ('2009-03-13', 50000, 1, 1, 1, 9, 9);

-- qryRstCredit groups by etc: 수표 100000, 카드 30000, 현금 57000 in that order.
INSERT INTO credit_receipt VALUES ('2009-03-14', '카드', 30000);
INSERT INTO credit_receipt VALUES ('2009-03-14', '현금', 50000);
INSERT INTO credit_receipt VALUES ('2009-03-14', '현금', 7000);
INSERT INTO credit_receipt VALUES ('2009-03-14', '수표', 100000);
INSERT INTO credit_receipt VALUES ('2009-03-13', '카드', 999);

INSERT INTO ticket_sale VALUES ('2009-03-14', 50000);
INSERT INTO ticket_sale VALUES ('2009-03-14', 30000);
INSERT INTO ticket_sale VALUES ('2009-03-15', 1);

INSERT INTO free_gift VALUES ('2009-03-14', 2);
INSERT INTO free_gift VALUES ('2009-03-14', 3);

-- indate, first_payment
INSERT INTO booking VALUES ('2009-03-14', 10000);
INSERT INTO booking VALUES ('2009-03-14', 25000);
INSERT INTO booking VALUES ('2009-03-13', 5000);

-- Card payments: s_id, date, RDATE, price_total, kind, kind2, is_cancel, is_credit, void.
INSERT INTO Credit2 (s_id, "date", RDATE, price_total, kind, kind2, is_cancel, is_credit, void) VALUES
  (1, '0903141210', '2009-03-14', 27000, 1, 1, 0, 0, 0),  -- sale: A
  (2, '0903141340', '2009-03-14', 15000, 1, 1, 0, 0, 0),  -- sale: A
  (3, '0903141400', '2009-03-14', 9000, 1, 1, 0, -1, 0),  -- sale paid into an account: none
  (0, '0903141500', '2009-03-14', 31000, 1, 1, 0, -1, 0), -- outside sales: B
  (0, '0903141501', '2009-03-14', -12000, 1, 2, 0, 0, 0), -- cancellation outside sales: C
  (0, '0903141502', '2009-03-14', 8000, 3, 1, 0, 0, 0),   -- cash receipt: none
  (4, '0903141600', '2009-03-14', 5000, 1, 1, -1, 0, 0),  -- cancelled: none
  (0, '0903141700', '2009-03-14', 4000, 1, 1, 0, 0, -1),  -- voided, not in qryCardItem
  (5, '0903131100', '2009-03-13', 7777, 1, 1, 0, 0, 0);   -- 2009-03-13: A
