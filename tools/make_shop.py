#!/usr/bin/python3
"""Builds a shop folder for the demo, the tests and the benchmarks.

The folder receives data.mdb, config.mdb and outgo.mdb, made from schema/ and
filled with sample days of business, and config.ini in code page 949. Every
row is left unmarked (c_upload 0 or NULL), so the next pending run uploads it.

Within each day the bill number decides what the bill holds (the first bill is
paid by card, others on account, by coupon, gift ticket...), so that a day of
20 bills or more gives a figure for every settlement column; the random
generator only picks menus, quantities, times and names.

The shape "backlog" is a shop as measured at a real one, for the benchmark:
4 items every sale, every card payment belongs to a sale, both copies of
Credit2 stored out of date order, and the only indexes those on the sale
number of Selling_Item and Credit2.
"""

import argparse
import dataclasses
import datetime
import pathlib
import random
import sqlite3

SCHEMA_FOLDER = pathlib.Path(__file__).resolve().parent.parent / "schema"
DATABASES = ("data", "config", "outgo")

MENU_GROUPS = [(1, "식사"), (2, "주류"), (3, "음료"), (4, "Chef's \\ Special")]

# sm1_id, sm2_id, sm3_id, name, unit price, unit cost; group 9 has no Set_Menu1 row.
MENUS = [
    (1, 11, 101, "김치찌개", 8000, 3200),
    (1, 11, 102, "된장찌개", 7000, 2600),
    (1, 12, 103, "불고기 정식", 12000, 5400),
    (2, 21, 201, "소주", 4000, 1500),
    (2, 22, 202, "O'Doul's", 5000, 2100),
    (3, 31, 301, "콜라", 2000, 700),
    (4, 41, 401, "Mom's \\ Pasta", 15000, 6000),
    (9, 91, 901, "임시 메뉴", 5000, 0),
]

# Card kind, fee rate in percent; "외환" is paid with but has no fee rate.
CARD_RATES = [("BC", 3.0), ("KB국민", 2.5), ("신한", 3.5), ("Lotte's", 2.0), ("Hana\\SK", 2.8)]
CARD_KINDS = [kind for kind, _ in CARD_RATES] + ["외환"]

EMPLOYEES = ["김민수", "이영희", "O'Brien", "박\\준"]
CLASSES = ["홀", "포장", "배달"]
REMARKS = [None, "", "지각", "Mom's birthday \\ 조퇴"]

# Bill number of the day modulo len(PAYMENTS) decides how the bill is paid.
PAYMENTS = ("card", "cash", "credit", "coupon", "ticket", "free_gift", "card", "cash")

# Coupons, gift tickets and free-gift vouchers pay part of a bill, up to these amounts.
PARTIAL_PAYMENT_LIMITS = {"coupon": 5000, "ticket": 10000, "free_gift": 3000}

TRUE = -1

# The business day runs from 11:00 to 04:00 the next morning: the last bills
# of a day are paid after midnight and still carry the day's rDate.
OPENING = 11 * 3600
OPEN_HOURS = 17


@dataclasses.dataclass(frozen=True)
class Shape:
    items_per_sale: tuple  # fewest, most
    outside_card_payments: bool  # Credit2 rows of s_id 0 every day
    shuffled_card_payments: bool  # Credit2 stored in an order of the seed, not of date
    kept_indexes: frozenset = None  # (table, column) of the indexes kept; None keeps all


SHAPES = {
    "demo": Shape((1, 4), True, False),
    "backlog": Shape((4, 4), False, True,
                     frozenset({("selling_item", "s_id"), ("credit2", "s_id")})),
}


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True, help="shop folder, created when missing")
    parser.add_argument("--days", type=int, default=3, help="business days, ending at --end-date")
    parser.add_argument("--sales-per-day", type=int, default=20)
    parser.add_argument("--sales", type=int,
                        help="sales in all, spread over the days in place of --sales-per-day")
    parser.add_argument("--shape", choices=SHAPES, default="demo")
    parser.add_argument("--end-date", type=datetime.date.fromisoformat,
                        default=datetime.date.today(), help="last business day, YYYY-MM-DD")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--server-name", default="demo", help="config.ini SvrDbName")
    parser.add_argument("--group", default="G1", help="config.ini Group")
    parser.add_argument("--trade-name", default="데모식당", help="config.ini 상호")
    parser.add_argument("--owner", default="홍길동", help="config.ini 대표자")
    parser.add_argument("--empty", action="store_true", help="schema and settings only, no rows")
    return parser.parse_args()


def write_config_ini(folder, args):
    lines = [
        "[경영자]",
        f"SvrDbName={args.server_name}",
        f"Group={args.group}",
        f"상호={args.trade_name}",
        f"대표자={args.owner}",
        "",
        "[NewType]",
        "ApplyDCinRO=False",
        "",
    ]
    (folder / "config.ini").write_bytes("\r\n".join(lines).encode("cp949", errors="replace"))


def create_databases(folder, shape):
    for name in DATABASES:
        path = folder / f"{name}.mdb"
        path.unlink(missing_ok=True)
        connection = sqlite3.connect(path)
        connection.executescript((SCHEMA_FOLDER / f"{name}.sql").read_text(encoding="utf-8"))
        if shape.kept_indexes is not None:
            drop_indexes(connection, shape.kept_indexes)
        connection.close()


def drop_indexes(connection, kept):
    """Drops the schema's indexes but those on one column named in kept;
    primary keys stay."""
    indexes = connection.execute(
        "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
    ).fetchall()
    for index, table in indexes:
        columns = [row[2].lower() for row in connection.execute(f'PRAGMA index_info("{index}")')]
        if len(columns) != 1 or (table.lower(), columns[0]) not in kept:
            connection.execute(f'DROP INDEX "{index}"')


def time_of_day(seconds):
    return f"{seconds // 3600:02}:{seconds // 60 % 60:02}:{seconds % 60:02}"


# The database of every table that receives rows; main is data.mdb.
TABLE_DATABASES = {
    "Set_Menu1": "main", "Selling": "main", "Selling_Item": "main", "Credit2": "main",
    "credit_terminate": "main", "Employee_Item": "main", "employee_item_deleted": "main",
    "set_basic": "config", "set_basic2": "config", "set_basic3": "config", "booking": "config",
    "Credit_code": "config", "customer_selling_sum": "config", "credit_receipt": "config",
    "ticket_sale": "config", "free_gift": "config", "outgo_item": "outgo",
}


class RowSink:
    """Inserts rows in batches through one connection holding the three databases."""

    BATCH = 50000

    def __init__(self, connection, shuffle=None):
        self.connection = connection
        self.pending = {}
        self.pending_count = 0
        self.totals = dict.fromkeys(TABLE_DATABASES, 0)
        # With a shuffle, card payments are held to the end and inserted shuffled.
        self.shuffle = shuffle
        self.held_cards = []

    def add(self, table, row):
        self.totals[table] += 1
        if table == "Credit2" and self.shuffle:
            self.held_cards.append(row)
            return
        self.pending.setdefault(table, []).append(row)
        self.pending_count += 1
        if self.pending_count >= self.BATCH:
            self.flush()

    def finish(self):
        self.flush()
        if self.held_cards:
            self.shuffle(self.held_cards)
            self.pending["Credit2"] = self.held_cards
            self.flush()
            self.held_cards = []

    def flush(self):
        for table, rows in self.pending.items():
            self.insert(f"{TABLE_DATABASES[table]}.{table}", rows)
            if table == "Credit2":  # the config.mdb copy, without cc_upload
                self.insert("config.Credit2", [row[:-1] for row in rows])
        self.pending = {}
        self.pending_count = 0

    def insert(self, table, rows):
        placeholders = ", ".join("?" * len(rows[0]))
        self.connection.executemany(f"INSERT INTO {table} VALUES ({placeholders})", rows)


class Shop:
    """Makes up the rows of the sample days, one day after the other."""

    def __init__(self, seed, sink, shape):
        self.random = random.Random(seed).random
        self.shape = shape
        self.add = sink.add
        self.next_sale = 1
        self.next_item = 1
        self.next_entry = 1
        self.next_customer_sale = 1
        self.day = None  # the business day being made up
        self.date = None  # the same as 'YYYY-MM-DD'
        self.card_day = None  # the same as 'yyMMdd'

    def pick(self, choices):
        return choices[int(self.random() * len(choices))]

    def between(self, low, high):
        return low + int(self.random() * (high - low + 1))

    def moment(self, seconds):
        """The clock time of a second of the business day, past midnight too."""
        return datetime.datetime.combine(self.day, datetime.time()) + datetime.timedelta(
            seconds=seconds)

    def clock(self, seconds):
        return f"{self.moment(seconds):%Y-%m-%d %H:%M:%S}"

    def add_day(self, day, sales, last_day):
        self.day = day
        self.date = day.isoformat()
        self.card_day = f"{day:%y%m%d}"
        for number in range(sales):
            self.add_sale(number, OPENING + number * OPEN_HOURS * 3600 // sales
                          + self.between(0, 59))
        if self.shape.outside_card_payments:
            self.add_outside_card_payments()
        self.add_attendance(last_day)
        self.add_day_records(sales)

    def add_sale(self, number, seconds):
        sale_id = self.next_sale
        self.next_sale += 1
        changed = number % 10 == 9
        void = TRUE if number % 20 == 19 else 0
        customer = self.between(1000, 1049) if number % 3 == 0 else 0
        modified = self.clock(seconds)
        server = self.pick(EMPLOYEES)
        table_no = self.between(1, 12)

        gross = menu_discount = service = 0
        for position in range(self.between(*self.shape.items_per_sale)):
            given_free = position == 0 and number % 5 == 2
            cancelled = position > 0 and self.random() < 0.05
            price, discount, value = self.add_item(sale_id, table_no, server, modified,
                                                   given_free, cancelled, void)
            if not cancelled:
                gross += price
                menu_discount += discount
                service += value if given_free else 0
        customer_discount = gross // 20 // 100 * 100 if customer else 0
        discount = menu_discount + customer_discount
        net = gross - discount
        gratuity = net // 10 // 100 * 100 if number % 4 == 1 else 0
        trim = self.pick((-90, -50, -10)) if number % 4 == 3 and net > 0 else 0
        paid = net + gratuity + trim
        deposit = min(10000, paid) if number % 10 == 8 else 0
        amounts = payment_split(PAYMENTS[number % len(PAYMENTS)], paid - deposit)
        guests = self.between(1, 6)
        male = self.between(0, guests)

        self.add("Selling", (
            sale_id, self.pick(CLASSES), customer, table_no, f"T{table_no}", server, guests,
            f"{self.card_day}-{number + 1:04}", None, None, number + 1,
            TRUE, TRUE if gratuity else 0,
            net, gross, paid, discount,
            "단골 할인" if customer_discount else None, menu_discount, customer_discount,
            amounts["credit"], amounts["card"], "신용" if amounts["card"] else None,
            deposit, amounts["ticket"], amounts["free_gift"], amounts["coupon"],
            service, service, 0, round(net / 11), gratuity,
            1000 if number % 10 == 5 else 0,
            TRUE if number % 7 == 6 else 0,
            "Table's bill \\ 재발행" if changed else None,
            self.date, modified, male, guests - male,
            "이영희" if changed else None, "주문 변경" if changed else None,
            self.clock(seconds + 600) if changed else None,
            self.pick(("20대", "30대", "40대")), self.pick(("가족", "회식", "친구")),
            void, 500 if number % 6 == 4 else 0, trim,
            0 if sale_id % 2 else None, TRUE if changed else 0,
        ))
        if amounts["card"]:
            self.add_card_payment(sale_id, seconds, amounts["card"], changed=changed)
        if customer:
            self.add("customer_selling_sum", (
                self.next_customer_sale, customer, self.date, paid,
                None if number % 9 == 0 else paid // 100, 0))
            self.next_customer_sale += 1

    def add_item(self, sale_id, table_no, server, modified, given_free, cancelled, void):
        group, subgroup, menu, name, unit_price, unit_cost = self.pick(MENUS)
        quantity = self.between(1, 3)
        price = 0 if given_free else unit_price * quantity
        discount = price // 10 // 100 * 100 if self.random() < 0.15 else 0
        self.add("Selling_Item", (
            self.next_item, sale_id, table_no, group, subgroup, menu, name,
            quantity, quantity if cancelled else 0, unit_price, unit_cost * quantity,
            price, discount, self.pick(CLASSES), "일반", server,
            0, 0, TRUE if cancelled else 0, TRUE if given_free else 0, 0,
            modified, self.date, 0, self.pick(("국내산", "호주산", None)),
            0, void,
        ))
        self.next_item += 1
        return price, discount, unit_price * quantity

    def add_card_payment(self, sale_id, seconds, amount, changed=False, kind=1, kind2=1,
                         is_credit=0, void=0):
        card_kind = self.pick(CARD_KINDS)
        self.add("Credit2", (
            sale_id, f"{self.moment(seconds):%y%m%d%H%M}", self.date,
            card_kind, f"{card_kind}카드", self.pick(("BC", "KB", "NH")), amount,
            f"9410-{self.between(0, 9999):04}-****-{self.between(0, 9999):04}",
            f"{self.between(0, 10 ** 8 - 1):08}", 0, kind, kind2, is_credit, void,
            self.pick((None, "0", "김민수", "O'Brien \\ Jr")), 0, TRUE if changed else 0,
        ))

    def add_outside_card_payments(self):
        at = 15 * 3600
        self.add_card_payment(0, at, 30000, is_credit=TRUE)  # account paid by card
        self.add_card_payment(0, at + 60, -12000, kind2=2)   # cancelled approval
        self.add_card_payment(0, at + 120, 0)                # zero amount check
        self.add_card_payment(0, at + 180, 8000, kind=3)     # cash receipt
        self.add_card_payment(0, at + 240, 4000, void=TRUE)

    def add_attendance(self, last_day):
        # Employee 0 is an entry not yet assigned; the first two are still on
        # duty on the last day; the fourth forgot to clock out.
        for position, employee in enumerate((1, 2, 3, 4, 0)):
            serving = last_day and position < 2
            time_in = self.between(9 * 3600, 11 * 3600 - 1)
            time_out = None if serving or position == 3 else self.between(21 * 3600, 24 * 3600 - 1)
            self.add("Employee_Item", (
                self.next_entry, employee, time_of_day(time_in),
                None if time_out is None else time_of_day(time_out),
                REMARKS[position % len(REMARKS)],
                None if position == 3 else self.clock(time_out or time_in),
                self.date, TRUE if serving else 0,
                None if position % 2 else 0, TRUE if position == 2 else 0,
            ))
            self.next_entry += 1

    def add_day_records(self, sales):
        date = self.date
        self.add("set_basic3", (date, 100000, self.between(5, 30), self.between(0, 5),
                                self.between(0, 2), sales + self.between(0, 5), self.between(1, 3)))
        self.add("booking", (date, 10000))
        self.add("booking", (date, 20000))
        self.add("credit_receipt", (date, "카드", 30000))
        self.add("credit_receipt", (date, "현금", 50000))
        self.add("credit_receipt", (date, "수표", 100000))
        self.add("ticket_sale", (date, 50000))
        self.add("ticket_sale", (date, 30000))
        self.add("free_gift", (date, 2))
        self.add("free_gift", (date, 3))
        self.add("credit_terminate", (date, 45000))
        for etc_type in range(1, 10):
            price = 1000 * etc_type * self.between(1, 5)
            self.add("outgo_item", (date, etc_type, price, price - 1000 * (etc_type % 2)))


def payment_split(payment, amount):
    """The amount of a bill per means of payment; what is left is paid in cash."""
    amounts = dict.fromkeys(("card", "credit", "coupon", "ticket", "free_gift"), 0)
    if payment in ("card", "credit"):
        amounts[payment] = amount
    elif payment in PARTIAL_PAYMENT_LIMITS:
        amounts[payment] = min(PARTIAL_PAYMENT_LIMITS[payment], amount)
    return amounts


def add_settings(shop, first_day, last_day):
    for group in MENU_GROUPS:
        shop.add("Set_Menu1", group)
    for rate in CARD_RATES:
        shop.add("Credit_code", rate)
    shop.add("set_basic", (0, 10, TRUE, TRUE, 0, 0))
    middle = first_day + datetime.timedelta(days=(last_day - first_day).days // 2)
    shop.add("set_basic2", (1, f"{first_day - datetime.timedelta(days=30)} 00:00:00", 4, 12))
    shop.add("set_basic2", (2, f"{middle} 15:00:00", 5, 14))  # in force from the next day
    shop.add("set_basic2", (3, f"{last_day + datetime.timedelta(days=10)} 00:00:00", 9, 20))
    for entry in (90001, 90002, 90003):
        shop.add("employee_item_deleted", (entry,))


def fill(folder, args):
    connection = sqlite3.connect(folder / "data.mdb", isolation_level=None)
    for name in DATABASES[1:]:
        connection.execute(f"ATTACH DATABASE ? AS {name}", (str(folder / f"{name}.mdb"),))
    for name in ("main",) + DATABASES[1:]:
        connection.execute(f"PRAGMA {name}.journal_mode=OFF")
        connection.execute(f"PRAGMA {name}.synchronous=OFF")

    shape = SHAPES[args.shape]
    # A generator of its own: shuffling does not change the rows made.
    shuffle = random.Random(args.seed).shuffle if shape.shuffled_card_payments else None
    sink = RowSink(connection, shuffle)
    shop = Shop(args.seed, sink, shape)
    first_day = args.end_date - datetime.timedelta(days=args.days - 1)
    connection.execute("BEGIN")
    add_settings(shop, first_day, args.end_date)
    for offset in range(args.days):
        day = first_day + datetime.timedelta(days=offset)
        sales = args.sales_per_day
        if args.sales is not None:
            sales = args.sales * (offset + 1) // args.days - args.sales * offset // args.days
        shop.add_day(day, sales, day == args.end_date)
    sink.finish()
    connection.execute("COMMIT")
    connection.close()
    return sink.totals


def main():
    args = parse_arguments()
    folder = pathlib.Path(args.folder)
    folder.mkdir(parents=True, exist_ok=True)
    write_config_ini(folder, args)
    create_databases(folder, SHAPES[args.shape])
    if args.empty:
        print(f"{folder}: empty shop")
        return
    totals = fill(folder, args)
    print(f"{folder}: {args.days} days, {totals['Selling']} sales, "
          f"{totals['Selling_Item']} items, {totals['Credit2']} card payments, "
          f"{totals['customer_selling_sum']} customer sales, "
          f"{totals['Employee_Item']} attendance entries, {totals['outgo_item']} outgo items")


if __name__ == "__main__":
    main()
