-- outgo.mdb: money taken out of and put into the cash drawer.

CREATE TABLE outgo_item (
  rdate DATE,
  etc_type INTEGER,      -- kind of entry; 9 is cash put in
  price INTEGER,         -- amount of the entry
  JiGeupAek INTEGER      -- amount actually paid out
);
CREATE INDEX outgo_item_rdate ON outgo_item (rdate);
