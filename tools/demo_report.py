#!/usr/bin/python3
"""What the demo's run sent, for a person to read: a few uploaded rows with
their values, and why a count of the run's summary differs from the rows the
demo shop was made with.

Usage: demo_report.py rows SCRIPT.gz
       demo_report.py counts SHOP_FOLDER SUMMARY_LINE
"""

import gzip
import re
import sqlite3
import sys

INSERT = re.compile(r"Insert Into (\w+) \((.*?)\s*\)\s*Values \((.*)\);$")
SHOP_COLUMNS = ("_GROUP", "_SANGHO", "_CHAIRMAN")  # the same in every row
ROWS_SHOWN = 2
COLUMNS_SHOWN = 10


def split_values(text):
    """The values of a statement: commas outside quotes part them; a
    backslash escapes the next character inside a quoted text."""
    values, current, quoted, escaped = [], "", False, False
    for c in text:
        if escaped:
            current, escaped = current + c, False
        elif quoted and c == "\\":
            current, escaped = current + c, True
        elif c == "'":
            current, quoted = current + c, not quoted
        elif c == "," and not quoted:
            values.append(current.strip())
            current = ""
        else:
            current += c
    return values + [current.strip()]


def show_rows(path):
    script = gzip.open(path).read().decode("cp949")
    rows = {}
    for line in script.split("\r\n"):
        match = INSERT.match(line)
        if match:
            table, columns, values = match.groups()
            rows.setdefault(table, []).append(
                list(zip([c.strip() for c in columns.split(",")], split_values(values))))
    for table, table_rows in rows.items():
        columns = len(table_rows[0])
        print(f"{table}: {len(table_rows)} rows of {columns} columns; the first "
              f"{min(ROWS_SHOWN, len(table_rows))}, {COLUMNS_SHOWN} columns each:")
        for row in table_rows[:ROWS_SHOWN]:
            own = [(c, v) for c, v in row if not c.endswith(SHOP_COLUMNS)]
            print("  " + "  ".join(f"{c}={v}" for c, v in own[:COLUMNS_SHOWN]))
    shop = [(c, v) for c, v in next(iter(rows.values()))[0] if c.endswith(SHOP_COLUMNS)]
    print("Every row also names the shop: " + "  ".join(f"{c}={v}" for c, v in shop))


def count(folder, database, query):
    with sqlite3.connect(f"file:{folder}/{database}?mode=ro", uri=True) as connection:
        return connection.execute(query).fetchone()[0] or 0


# Per head-office table: the shop's rows, and the rows the exporter leaves
# out with the reason.
SOURCES = {
    "SellingTB": ("data.mdb", "Selling", "sales", []),
    "Selling_ItemTB": ("data.mdb", "Selling_Item", "sold items", []),
    "CardItemTB": ("config.mdb", "Credit2", "card payments", [
        ("not (price_total > 0)",
         "are of 0 or less (a cancelled approval, a zero-amount check): only payments over 0 "
         "are sent"),
    ]),
    "CustomerSellingTB": ("config.mdb", "customer_selling_sum", "customer sales", []),
    "EmployeeItemTB": ("data.mdb", "Employee_Item", "attendance entries", [
        ("e_id = 0", "are of employee 0 (an entry not yet given to anybody): never sent"),
        ("e_id > 0 And is_serving", "are of employees still on duty: sent once they clock out"),
    ]),
}


def explain_counts(folder, summary):
    sent = dict((table, int(n)) for table, n in re.findall(r"(\w+TB) (\d+)", summary))
    for table, (database, source, what, left_out) in SOURCES.items():
        made = count(folder, database, f"SELECT count(*) FROM {source}")
        if sent.get(table) == made:
            print(f"{table} {made}: all {made} {what} of the demo shop")
            continue
        print(f"{table} {sent.get(table)}: the demo shop has {made} {what}, of which")
        for condition, reason in left_out:
            n = count(folder, database, f"SELECT count(*) FROM {source} WHERE {condition}")
            print(f"  {n} {reason}")
    days = count(folder, "data.mdb", "SELECT count(DISTINCT rDate) FROM Selling")
    print(f"DailyDataTB {sent.get('DailyDataTB')}: one settlement row for each of the {days} "
          f"business days with sales")


def main(argv):
    if len(argv) == 3 and argv[1] == "rows":
        show_rows(argv[2])
    elif len(argv) == 4 and argv[1] == "counts":
        explain_counts(argv[2], argv[3])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
