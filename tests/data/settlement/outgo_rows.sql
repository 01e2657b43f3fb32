-- outgo.mdb rows of the fixture days (see config_rows.sql).
-- rdate, etc_type, price, JiGeupAek
INSERT INTO outgo_item VALUES ('2009-03-14', 1, 1000, 900);
INSERT INTO outgo_item VALUES ('2009-03-14', 2, 2000, 2000);
INSERT INTO outgo_item VALUES ('2009-03-14', 3, 3000, 2500);
INSERT INTO outgo_item VALUES ('2009-03-14', 4, 4000, 4000);
INSERT INTO outgo_item VALUES ('2009-03-14', 5, 5000, 4000);
INSERT INTO outgo_item VALUES ('2009-03-14', 6, 6000, 6000);
INSERT INTO outgo_item VALUES ('2009-03-14', 7, 7000, 7000);
INSERT INTO outgo_item VALUES ('2009-03-14', 9, 9000, 9000);
INSERT INTO outgo_item VALUES ('2009-03-14', 9, 1200, 0);
INSERT INTO outgo_item VALUES ('2009-03-13', 9, 777, 0);
