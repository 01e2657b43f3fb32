#!/usr/bin/python3
"""Crash test: a shop loses nothing when the uploader is killed.

A shop with a backlog of pending sales (items, card payments, customer sales,
attendance entries, deleted attendance entries) is uploaded to a loopback FTP
server while ferrix is killed with SIGKILL at random moments of script
generation, compression and upload and restarted after each kill, in a later
second than the killed run's start (a restart within that second is the case
of tests/crash/same_second_restart.py); the shop goes on trading between the
runs. One clean run ends the test. Then:

- a head office (a private MariaDB server, tools/load_scripts.py) loads every
  file the FTP server holds, in upload order; it must hold every source row,
  each once;
- every source row appears in the uploaded scripts with the values a clean
  run writes (a reference run on a copy of the shop): none is altered, no line
  is malformed;
- every source row is marked and nothing else is (employee_item_deleted empty);
- no row appears more than 1 + crashes times in the scripts;
- no truncated file stands on the server under a final name.

Usage: crash_test.py --ferrix PATH [--sales N] [--crashes N] [--seed N] [--work DIR]
"""

import argparse
import collections
import contextlib
import fcntl
import math
import os
import pathlib
import random
import re
import secrets
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
PYTHON = "/usr/bin/python3"  # the interpreter that has pyftpdlib

# Other suites run ferrix or stand-ins under these names; processes are found by
# name among all in sight, so runs in one process namespace take turns (the
# lock files of tests/support/process_name_lock.cpp).
TURN_NAMES = ("gzip.exe", "wput2.exe")

# Card payments of changed sales carry this sign name in data.mdb. The sales
# export writes it as '7'; config.mdb never holds it, so a CardItemTB line
# tells which export wrote it.
SALES_CARD_SIGN = "7"

SALES = "SellingTB"
ITEMS = "Selling_ItemTB"
SALE_CARDS = "CardItemTB (changed sales)"
CARDS = "CardItemTB (card payments)"
CUSTOMER = "CustomerSellingTB"
ATTENDANCE = "EmployeeItemTB"
DELETED = "removals of deleted entries"
FAMILIES = (SALES, ITEMS, SALE_CARDS, CARDS, CUSTOMER, ATTENDANCE, DELETED)
# Families whose rows carry a mark (tests/crash/power_cut_order.py).
MARKED = tuple(f for f in FAMILIES if f != ITEMS)

# Run log lines (code page 949) that tell how far a run came.
STAGE_LINES = (
    ("finished", "Ferrix.exe ... UPLOAD DONE"),
    ("upload", "SQL 압축 ... gzip.exe"),
    ("compression", "MakeSQL ... END"),
    ("generation", "MakeSQL ... START"),
)
# Exporter end lines: the exporter after the last one seen was running.
EXPORTER_ENDS = (
    ("MakeSQL ... (5) Employee_Item", "daily summaries"),
    ("MakeSQL ... (4) customer_selling_sum", "attendance"),
    ("MakeSQL ... (2) Credit2", "customer sales"),
    ("MakeSQL ... (1) Selling", "card payments"),
)


# --- turns, FTP server, program folder ----------------------------------------------


@contextlib.contextmanager
def process_name_locks():
    namespace = "".join(c for c in os.readlink("/proc/self/ns/pid") if c.isdigit())
    with contextlib.ExitStack() as stack:
        for name in TURN_NAMES:
            lock = stack.enter_context(open(f"/tmp/ferrix-{name}-{namespace}.lock", "a"))
            fcntl.flock(lock, fcntl.LOCK_EX)
        yield


class ServerProcess:
    """A server process of the test, ended with it."""

    process = None

    def close(self):
        self.process.terminate()
        self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class FtpServer(ServerProcess):
    """tools/ftp_server.py on 127.0.0.1, serving root with one account."""

    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.user = "shop"
        self.password = secrets.token_hex(8)
        self.process = subprocess.Popen(
            [PYTHON, str(ROOT / "tools/ftp_server.py"), str(self.root), self.user, self.password],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.port = int(self.process.stdout.readline())


def install_program(shop, ferrix, server):
    """Makes the shop folder a program folder: executable, gzip.exe, ftp.ini."""
    shutil.copy2(ferrix, shop / "ferrix")
    os.symlink(shutil.which("gzip"), shop / "gzip.exe")
    if shutil.which("wput"):
        os.symlink(shutil.which("wput"), shop / "wput2.exe")
    settings = (f"[FTP]\r\nServer=127.0.0.1\r\nPort={server.port}\r\n"
                f"User={server.user}\r\nPassword={server.password}\r\n")
    descriptor = os.open(shop / "ftp.ini", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "w") as ini:
        ini.write(settings)


# --- the shop ---------------------------------------------------------------


def connect(shop):
    """data.mdb with config.mdb attached as config."""
    db = sqlite3.connect(shop / "data.mdb", isolation_level=None)
    db.execute("ATTACH DATABASE ? AS config", (str(shop / "config.mdb"),))
    return db


def make_shop(shop, server_name, sales, seed):
    days = 10
    subprocess.run([PYTHON, str(ROOT / "tools/make_shop.py"), "--folder", str(shop),
                    "--days", str(days), "--sales-per-day", str(max(1, sales // days)),
                    "--seed", str(seed), "--server-name", server_name],
                   check=True, stdout=subprocess.DEVNULL)
    with contextlib.closing(connect(shop)) as db:
        db.execute("BEGIN")
        enrich(db, sales)
        db.execute("COMMIT")


def columns(db, table):
    schema, _, name = table.rpartition(".")
    return [row[1] for row in db.execute(f"PRAGMA {schema or 'main'}.table_info({name})")]


def insert_rows(db, table, rows):
    if rows:
        marks = ", ".join("?" * len(rows[0]))
        db.executemany(f"INSERT INTO {table} VALUES ({marks})", rows)


def enrich(db, sales):
    """What the demo shop lacks: card payments of changed sales, more attendance
    entries and more deleted entries."""
    changed = db.execute("SELECT S_ID, rDate, time_modified, price_card FROM Selling"
                         " WHERE cc_upload <> 0 ORDER BY S_ID").fetchall()
    data_rows, config_rows = [], []
    for sale_id, rdate, modified, price_card in changed:
        stamp = f"{modified[2:4]}{modified[5:7]}{modified[8:10]}{modified[11:13]}{modified[14:16]}"
        amount = price_card or 1000 + sale_id % 50 * 100
        # A payment, and for every third sale its cancellation or a zero check.
        payments = [amount] + ([-amount if sale_id % 2 else 0] if sale_id % 3 == 0 else [])
        for number, price in enumerate(payments):
            row = [sale_id, stamp, rdate, "BC", "BC카드", "BC", price,
                   f"9410-{sale_id % 10000:04}-****-0000", f"{sale_id:07}{number}", 0,
                   1, 2 if price < 0 else 1, 0, 0]
            data_rows.append(row + [SALES_CARD_SIGN, 0, -1])
            config_rows.append(row + [None, 0])
    insert_rows(db, "main.Credit2", data_rows)
    insert_rows(db, "config.Credit2", config_rows)

    entries = db.execute("SELECT * FROM Employee_Item ORDER BY ei_id").fetchall()
    next_entry = entries[-1][0] + 1
    clones = []
    for number in range(max(0, sales // 10 - len(entries))):
        clones.append((next_entry + number,) + entries[number % len(entries)][1:])
    insert_rows(db, "main.Employee_Item", clones)
    insert_rows(db, "main.employee_item_deleted",
                [(900000 + number,) for number in range(sales // 40)])


class Trading:
    """New business between the runs: clones of sales (with their items and
    card payments), customer sales and attendance entries under new numbers,
    and newly deleted entries. Made up once, so the reference shop can take
    all of it at once and the crashing shop one part before each restart."""

    def __init__(self, shop, parts, sales_per_part, rng):
        with contextlib.closing(connect(shop)) as db:
            self.parts = [self.make_part(db, sales_per_part, rng, number)
                          for number in range(parts)]

    def make_part(self, db, sales, rng, number):
        rows = collections.defaultdict(list)
        # Numbers above the shop's, apart from the other parts' (a sale has
        # at most four items).
        first = 1 + number * 10 * (sales + 100)
        top = {key: db.execute(query).fetchone()[0] + first for key, query in (
            ("sale", "SELECT max(S_ID) FROM Selling"),
            ("item", "SELECT max(SI_ID) FROM Selling_Item"),
            ("customer", "SELECT max(ss_id) FROM config.customer_selling_sum"),
            ("entry", "SELECT max(ei_id) FROM Employee_Item"))}
        sale_ids = [r[0] for r in db.execute("SELECT S_ID FROM Selling ORDER BY S_ID")]
        for new_sale, old_sale in enumerate(rng.sample(sale_ids, sales), top["sale"]):
            rows["main.Selling"] += self.clone(db, "main.Selling", "S_ID", old_sale,
                                               {"S_ID": new_sale, "c_upload": None})
            for item in self.clone(db, "main.Selling_Item", "s_id", old_sale, {"s_id": new_sale}):
                item[0] = top["item"]
                top["item"] += 1
                rows["main.Selling_Item"].append(item)
            for table in ("main.Credit2", "config.Credit2"):
                rows[table] += self.clone(db, table, "s_id", old_sale,
                                          {"s_id": new_sale, "c_upload": 0})
        for table, key, count, first in (
                ("config.customer_selling_sum", "ss_id", 3, top["customer"]),
                ("main.Employee_Item", "ei_id", 3, top["entry"])):
            ids = [r[0] for r in db.execute(f"SELECT {key} FROM {table} ORDER BY {key}")]
            for new_id, old_id in enumerate(rng.sample(ids, count), first):
                rows[table] += self.clone(db, table, key, old_id, {key: new_id, "c_upload": 0})
        rows["main.employee_item_deleted"] = [[950000 + number * 10 + k] for k in range(2)]
        return rows

    @staticmethod
    def clone(db, table, key, value, changes):
        names = [name.lower() for name in columns(db, table)]
        copies = [list(row) for row in
                  db.execute(f"SELECT * FROM {table} WHERE {key} = ? ORDER BY rowid", (value,))]
        for copy in copies:
            for name, new_value in changes.items():
                copy[names.index(name.lower())] = new_value
        return copies

    @staticmethod
    def apply(shop, part):
        with contextlib.closing(connect(shop)) as db:
            db.execute("BEGIN")
            for table, rows in part.items():
                insert_rows(db, table, rows)
            db.execute("COMMIT")


PENDING = "(c_upload = 0 OR c_upload IS NULL)"
CARD_KEY = ("s_id, substr(date,1,2)||'.'||substr(date,3,2)||'.'||substr(date,5,2)||' '||"
            "substr(date,7,2)||':'||substr(date,9,2), coalesce(no, ''), price_total")


class Source:
    """The rows a shop has to send, by family, and the rows whose earlier copy
    the script removes first."""

    def __init__(self, shop):
        with contextlib.closing(connect(shop)) as db:
            def keys(query):
                found = [row[0] if len(row) == 1 else tuple(row) for row in db.execute(query)]
                if len(found) != len(set(found)):
                    raise SystemExit(f"test shop: keys are not unique in {query}")
                return set(found)

            sales = f"SELECT S_ID FROM Selling WHERE {PENDING}"
            self.changed_sales = keys(f"{sales} AND cc_upload <> 0")
            self.changed_entries = keys(f"SELECT ei_id FROM Employee_Item WHERE {PENDING}"
                                        " AND coalesce(is_serving, 0) = 0 AND e_id > 0"
                                        " AND cc_upload <> 0")
            if keys(f"SELECT 1 FROM config.Credit2 WHERE SignName = '{SALES_CARD_SIGN}'"):
                raise SystemExit("test shop: config.mdb holds the sales card sign name")
            self.rows = {
                SALES: keys(sales),
                ITEMS: keys(f"SELECT SI_ID FROM Selling_Item WHERE s_id IN ({sales})"),
                SALE_CARDS: keys(f"SELECT {CARD_KEY} FROM main.Credit2 WHERE s_id IN"
                                 f" ({sales} AND cc_upload <> 0)"),
                CARDS: keys(f"SELECT {CARD_KEY} FROM config.Credit2"
                            f" WHERE price_total > 0 AND {PENDING}"),
                CUSTOMER: keys(f"SELECT ss_id FROM config.customer_selling_sum WHERE {PENDING}"),
                ATTENDANCE: keys(f"SELECT ei_id FROM Employee_Item WHERE {PENDING}"
                                 " AND coalesce(is_serving, 0) = 0 AND e_id > 0"),
                DELETED: keys("SELECT EI_ID FROM employee_item_deleted"),
            }

    def total(self):
        return sum(len(keys) for keys in self.rows.values())


def pending_rows(shop):
    """Rows script generation still has to visit (to aim kills into it)."""
    with contextlib.closing(connect(shop)) as db:
        return sum(db.execute(query).fetchone()[0] for query in (
            f"SELECT count(*) FROM Selling WHERE {PENDING}",
            f"SELECT count(*) FROM config.Credit2 WHERE price_total > 0 AND {PENDING}",
            f"SELECT count(*) FROM config.customer_selling_sum WHERE {PENDING}"))


def mark_faults(shop, source):
    """Source rows left unmarked and other rows marked, as readable lines."""
    faults = []
    with contextlib.closing(connect(shop)) as db:
        def check(what, query, expected):
            found = {row[0] if len(row) == 1 else tuple(row) for row in db.execute(query)}
            if found != expected:
                faults.append(f"{what}: {len(expected - found)} not marked, "
                              f"{len(found - expected)} marked without being sent")

        check("sales", "SELECT S_ID FROM Selling WHERE c_upload = -1 AND cc_upload = 0",
              source.rows[SALES])
        check("card payments of changed sales (data.mdb)",
              f"SELECT {CARD_KEY} FROM main.Credit2 WHERE c_upload = -1", source.rows[SALE_CARDS])
        check("card payments (config.mdb)",
              f"SELECT {CARD_KEY} FROM config.Credit2 WHERE c_upload = -1", source.rows[CARDS])
        check("customer sales", "SELECT ss_id FROM config.customer_selling_sum"
              " WHERE c_upload = -1", source.rows[CUSTOMER])
        check("attendance entries", "SELECT ei_id FROM Employee_Item"
              " WHERE c_upload = -1 AND coalesce(cc_upload, 0) = 0", source.rows[ATTENDANCE])
        check("deleted entries still waiting", "SELECT EI_ID FROM employee_item_deleted", set())
    return faults


# --- runs ---------------------------------------------------------------------


class Run:
    """One start of ferrix in a program folder, with what its run log says."""

    def __init__(self, program):
        self.program = program
        self.log_sizes = self.logs()
        self.started = time.monotonic()
        self.started_wall = time.time()
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        with open(program / "ferrix.out", "ab") as out:
            self.process = subprocess.Popen([str(program / "ferrix")], cwd=program, env=env,
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=out)

    def logs(self):
        return {path: path.stat().st_size for path in self.program.glob("*U.log")}

    def log_text(self):
        text = b""
        for path in sorted(self.logs()):
            with open(path, "rb") as log:
                log.seek(self.log_sizes.get(path, 0))
                text += log.read()
        return text.decode("cp949", errors="replace")

    def stage(self):
        text = self.log_text()
        for stage, line in STAGE_LINES:
            if line in text:
                if stage == "generation":
                    ends = (name for end, name in EXPORTER_ENDS if end in text)
                    return f"generation ({next(ends, 'sales')})"
                return stage
        return "start-up"

    def wait_for(self, line, limit):
        """Seconds since start when the log shows line; None when the run ended first."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if line in self.log_text():
                return time.monotonic() - self.started
            if self.process.poll() is not None:
                return time.monotonic() - self.started if line in self.log_text() else None
            time.sleep(0.005)
        raise SystemExit(f"ferrix showed no '{line}' within {limit} s")

    def kill_after(self, seconds):
        """SIGKILL after the delay, unless the run ends first; the stage it hit or None."""
        try:
            self.process.wait(timeout=seconds)
            return None
        except subprocess.TimeoutExpired:
            pass
        self.process.kill()
        self.process.wait()
        return self.stage() if self.process.returncode == -signal.SIGKILL else None

    def finish(self, limit):
        self.process.wait(timeout=limit)
        if self.process.returncode != 0 or "UPLOAD DONE" not in self.log_text():
            raise SystemExit(f"ferrix run ended with {self.process.returncode}:\n{self.log_text()}")


def timed_clean_run(program):
    """A run to its end, with the times of its stages (for aiming kills)."""
    with process_name_locks():
        run = Run(program)
        times = {}
        for stage, line in reversed(STAGE_LINES):
            times[stage] = run.wait_for(line, 1800)
        run.finish(60)
    return {
        "generation": times["compression"] - times["generation"],
        "compression": times["upload"] - times["compression"],
        "upload": times["finished"] - times["upload"],
    }


def wait_for_next_script_name(run):
    """Scripts are named after the second their run started (taken within half
    a second of the start); a restart in that second is the case of
    tests/crash/same_second_restart.py, so here the next run starts later."""
    time.sleep(max(0.0, math.floor(run.started_wall + 0.5) + 1 - time.time()))


def crash_runs(program, crashes, trading, stage_times, reference_pending, rng):
    """Starts and kills ferrix until it was killed `crashes` times; each start
    after the first finds one more part of the trading."""
    stages = collections.Counter()
    ended_before_kill = 0
    parts = list(trading.parts)
    for attempt in range(crashes * 4):
        if sum(stages.values()) == crashes:
            break
        if attempt and parts:
            Trading.apply(program, parts.pop(0))
        target = rng.choice(("generation", "generation", "compression", "upload"))
        if target == "generation":
            share = pending_rows(program) / reference_pending
            line, window = "MakeSQL ... START", stage_times["generation"] * share + 0.05
        elif target == "compression":
            # At least one second: the cycle waits that long after starting gzip.
            line, window = "MakeSQL ... END", 1.2
        else:
            line, window = "SQL 압축 ... gzip.exe", stage_times["upload"] + 0.02
        run = Run(program)
        reached = run.wait_for(line, 1800)
        stage = None if reached is None else run.kill_after(rng.uniform(0, window))
        if stage is None:
            ended_before_kill += 1
            run.finish(60)
        else:
            stages[stage] += 1
            wait_for_next_script_name(run)
    for part in parts:
        Trading.apply(program, part)
    return stages, ended_before_kill


# --- the uploaded scripts --------------------------------------------------------

INSERT = re.compile(r"Insert Into (\w+) \(([^()]*)\)\s*Values \((.*)\);")
ROW_REMOVAL = re.compile(r"Delete From (\w+)\s+WHERE (\w+)\s*=(-?\d+) And .*;")
# The period removals of a resend and the daily summary's removal of its day.
PERIOD_REMOVAL = re.compile(r"Delete F(?:ROM|rom) (\w+)  Where .*;")
# The family and key column of the rows an Insert carries (CardItemTB aside).
ROW_KEYS = {"SellingTB": (SALES, "SL_ID"), "Selling_ItemTB": (ITEMS, "SLI_ID"),
            "CustomerSellingTB": (CUSTOMER, "CS_SS_ID"), "EmployeeItemTB": (ATTENDANCE, "EI_ID")}
# Written at the time of writing, so they differ between copies of a row.
WRITING_TIME = {"CI_IN_DATE", "CI_IN_TIME"}


def split_values(text):
    """The values of an Insert: quoted texts (backslash escapes) and numbers."""
    values, i = [], 0
    while i < len(text):
        while text[i] == " ":
            i += 1
        if text[i] == "'":
            j, chars = i + 1, []
            while text[j] != "'":
                j += text[j] == "\\"
                chars.append(text[j])
                j += 1
            values.append("".join(chars))
            i = j + 1
        else:
            j = text.find(",", i)
            j = len(text) if j < 0 else j
            number = text[i:j].strip()
            int(number)
            values.append(int(number))
            i = j
        if i < len(text):
            if text[i:i + 2] != ", ":
                raise ValueError(text[i:i + 20])
            i += 2
    return values


class Line:
    """One parsed script line: kind, table, and for inserts the values by column."""

    def __init__(self, text):
        self.text = text
        self.kind, self.table, self.values, self.removed = "other", "", {}, None
        if text in ("", "# END #"):
            self.kind = text or "empty"
        elif match := INSERT.fullmatch(text):
            names = [name.strip() for name in match[2].split(",")]
            values = split_values(match[3])
            if len(names) != len(values):
                raise ValueError("column and value counts differ")
            self.kind, self.table, self.values = "insert", match[1], dict(zip(names, values))
        elif match := ROW_REMOVAL.fullmatch(text):
            self.kind, self.table, self.removed = "removal", match[1], int(match[3])
        elif match := PERIOD_REMOVAL.fullmatch(text):
            self.kind, self.table = "period removal", match[1]
        else:
            raise ValueError("not a statement")

    def row(self, deleted_entries):
        """(family, key) of the source row the line carries, or None."""
        v = self.values
        if self.kind == "removal" and self.table == "EmployeeItemTB":
            return (DELETED, self.removed) if self.removed in deleted_entries else None
        if self.kind != "insert":
            return None
        if self.table == "CardItemTB":
            family = SALE_CARDS if v["CI_SIGNNAME"] == SALES_CARD_SIGN else CARDS
            return family, (v["CI_S_ID"], v["CI_DAYTIME"], v["CI_NO"], v["CI_PRICE_CARDS"])
        if self.table not in ROW_KEYS:
            return None
        family, column = ROW_KEYS[self.table]
        return family, v[column]

    def content(self):
        """What must match between copies of a row."""
        return self.text if self.kind != "insert" else tuple(
            (name, value) for name, value in self.values.items() if name not in WRITING_TIME)


def read_uploads(folder):
    """Uploaded files by script time stamp: (complete texts, partial texts)."""
    scripts = collections.defaultdict(lambda: ([], []))
    for path in sorted(folder.glob("*.gz")):
        inflater = zlib.decompressobj(wbits=31)
        try:
            text = inflater.decompress(path.read_bytes())
        except zlib.error:
            text = b""
        scripts[path.name[:15]][0 if inflater.eof else 1].append(text)
    return scripts


class Union:
    """The rows of the uploaded scripts: each script once, by time stamp."""

    def __init__(self, folder, source):
        self.copies = {family: collections.Counter() for family in FAMILIES}
        self.contents = {}
        self.faults = []
        self.scripts = self.truncated = self.sent_twice = 0
        for stamp, (complete, partial) in read_uploads(folder).items():
            # A send stores under a temporary name and renames only a whole file.
            self.truncated += len(partial)
            if partial:
                self.faults.append(f"{stamp}: {len(partial)} truncated file(s) under a final name")
            if not complete:
                self.faults.append(f"{stamp}: only a partial upload arrived")
                continue
            if any(text != complete[0] for text in complete):
                self.faults.append(f"{stamp}: copies under one time stamp differ")
            if any(not complete[0].startswith(text) for text in partial):
                self.faults.append(f"{stamp}: a partial upload is not the start of the script")
            self.scripts += 1
            self.sent_twice += len(complete) - 1
            self.read_script(stamp, complete[0], source)

    def read_script(self, stamp, data, source):
        raw_lines = data.split(b"\r\n")
        if raw_lines[-2:] != [b"# END #", b""] or raw_lines.count(b"# END #") != 1:
            self.faults.append(f"{stamp}: '# END #' is not the last line alone "
                               f"({raw_lines.count(b'# END #')} end lines)")
        lines = []
        for number, raw in enumerate(raw_lines[:-1], 1):
            try:
                lines.append(Line(raw.decode("cp949")))
            except (UnicodeDecodeError, ValueError, IndexError, KeyError) as error:
                self.faults.append(f"{stamp} line {number}: malformed ({error}): {raw[:120]!r}")
                lines.append(None)
        last_sale = None
        for number, line in enumerate(lines):
            row = line and line.row(source.rows[DELETED])
            if not row:
                continue
            family, key = row
            self.copies[family][key] += 1
            content = line.content()
            if self.contents.setdefault(row, content) != content:
                self.faults.append(f"{stamp} line {number + 1}: {family} {key} differs "
                                   "from its other copy")
            if family == SALES:
                last_sale = key
            self.check_order(stamp, lines[max(0, number - 3):number], line, row, last_sale,
                             source)

    def check_order(self, stamp, before, line, row, last_sale, source):
        """Removals of an earlier copy stand right before the insert; items
        follow their sale."""
        family, key = row
        removed = [(other.table, other.removed) if other else None for other in before]
        if family == SALES and key in source.changed_sales:
            if removed != [("SellingTB", key), ("Selling_ItemTB", key), ("CardItemTB", key)]:
                self.faults.append(f"{stamp}: changed sale {key} without its removals before it")
        elif family == ATTENDANCE and key in source.changed_entries:
            if removed[-1:] != [("EmployeeItemTB", key)]:
                self.faults.append(f"{stamp}: changed entry {key} without its removal before it")
        elif family == ITEMS and line.values["SLI_SL_ID"] != last_sale:
            self.faults.append(f"{stamp}: item {key} does not follow its sale")


# --- the head office -------------------------------------------------------------

# The head office's tables and the key of a row in each, as the source keys it.
HEAD_OFFICE_KEYS = (
    ("SellingTB", "SL_ID", (SALES,)),
    ("Selling_ItemTB", "SLI_ID", (ITEMS,)),
    ("CardItemTB", "CI_S_ID, CI_DAYTIME, CI_NO, CI_PRICE_CARDS", (SALE_CARDS, CARDS)),
    ("CustomerSellingTB", "CS_SS_ID", (CUSTOMER,)),
    ("EmployeeItemTB", "EI_ID", (ATTENDANCE,)),
)


class HeadOffice(ServerProcess):
    """A private MariaDB server with the head office's tables, reached only
    through its socket, loading scripts with tools/load_scripts.py."""

    DATABASE = "headoffice"

    def __init__(self, folder):
        folder.mkdir(parents=True)
        self.socket = str(folder / "mariadb.sock")
        data = str(folder / "data")
        subprocess.run(["mariadb-install-db", "--no-defaults", f"--datadir={data}",
                        "--auth-root-authentication-method=normal", "--user=root",
                        "--skip-test-db"], check=True, capture_output=True)
        server = shutil.which("mariadbd") or "/usr/sbin/mariadbd"
        self.process = subprocess.Popen(
            [server, "--no-defaults", f"--datadir={data}", f"--socket={self.socket}",
             "--skip-networking", "--user=root", f"--pid-file={folder / 'mariadb.pid'}",
             f"--log-error={folder / 'error.log'}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.connection = self.connect()
        with self.connection.cursor() as cursor:
            cursor.execute(f"CREATE DATABASE {self.DATABASE} CHARACTER SET utf8mb4")
            cursor.execute(f"USE {self.DATABASE}")
            schema = (ROOT / "tools/headoffice_schema.sql").read_text().splitlines()
            code = "\n".join(line for line in schema if not line.lstrip().startswith("--"))
            for statement in code.split(";"):
                if statement.strip():
                    cursor.execute(statement)

    def connect(self):
        import pymysql  # the interpreter that has pyftpdlib has it too
        end = time.monotonic() + 30
        while True:
            try:
                return pymysql.connect(unix_socket=self.socket, user="root", autocommit=True)
            except pymysql.MySQLError:
                if self.process.poll() is not None or time.monotonic() > end:
                    raise SystemExit("the head office's MariaDB server did not start")
                time.sleep(0.1)

    def load(self, folder):
        """Loads every script in folder in upload order; the loader's complaint, if any."""
        loaded = subprocess.run([PYTHON, str(ROOT / "tools/load_scripts.py"), self.socket,
                                 self.DATABASE, str(folder)], capture_output=True, text=True)
        return loaded.stderr.strip() if loaded.returncode else None

    def copies(self, table, key):
        with self.connection.cursor() as cursor:
            cursor.execute(f"SELECT {key}, count(*) FROM {self.DATABASE}.{table} GROUP BY {key}")
            return collections.Counter(
                {(row[0] if len(row) == 2 else tuple(row[:-1])): row[-1]
                 for row in cursor.fetchall()})

    def close(self):
        self.connection.close()
        super().close()


def head_office_figures(head_office, source):
    """Per head-office table: rows expected, missing, held twice or more, the
    most copies of one row; and the faults found."""
    table, faults = [], []
    for name, key, families in HEAD_OFFICE_KEYS:
        expected = set().union(*(source.rows[family] for family in families))
        copies = head_office.copies(name, key)
        missing = expected - set(copies)
        unknown = set(copies) - expected
        duplicated = sum(n - 1 for n in copies.values())
        table.append((name, len(expected), len(missing), duplicated,
                      max(copies.values(), default=0)))
        if missing:
            faults.append(f"head office: {name} lacks {len(missing)} rows,"
                          f" e.g. {sorted(missing)[:5]}")
        if unknown:
            faults.append(f"head office: {name} holds {len(unknown)} rows the shop does not have")
    duplicated = sum(row[3] for row in table)
    if duplicated:
        faults.append(f"head office: {duplicated} rows held more than once")
    return table, faults


# --- the check ---------------------------------------------------------------------


def missing_rows(union, source, family):
    """Source rows of a family that no uploaded line carries. A changed sale's
    card payment goes out once, as its data.mdb copy."""
    written = set(union.copies[family])
    if family == CARDS:
        written |= set(union.copies[SALE_CARDS])
    return source.rows[family] - written


def compare(union, reference, source, crashes):
    """The faults the uploaded scripts show."""
    faults = list(union.faults)
    for family in FAMILIES:
        expected = source.rows[family]
        copies = union.copies[family]
        missing = missing_rows(union, source, family)
        unknown = set(copies) - expected
        if missing:
            faults.append(f"{family}: {len(missing)} rows missing, e.g. {sorted(missing)[:5]}")
        if unknown:
            faults.append(f"{family}: {len(unknown)} rows sent that the shop does not have")
        too_often = [key for key, n in copies.items() if n > 1 + crashes]
        if too_often:
            faults.append(f"{family}: {len(too_often)} rows sent more than 1 + {crashes} times")
        altered = [key for key in expected & set(copies)
                   if union.contents[(family, key)] != reference.contents.get((family, key))]
        if altered:
            faults.append(f"{family}: {len(altered)} rows differ from the reference run,"
                          f" e.g. {sorted(altered)[:5]}")
    # An item is sent again only with its sale.
    def sale_of(item):
        return dict(reference.contents.get((ITEMS, item), ())).get("SLI_SL_ID")
    alone = [key for key, n in union.copies[ITEMS].items()
             if n > union.copies[SALES][sale_of(key)]]
    if alone:
        faults.append(f"{len(alone)} items sent more often than their sale, e.g. {alone[:5]}")
    return faults


def report(stages, ended_before_kill, union, table, mark_list):
    crashes = sum(stages.values())
    print(f"crashes: {crashes} ({', '.join(f'{s} {n}' for s, n in sorted(stages.items()))});"
          f" {ended_before_kill} runs ended before their kill")
    print(f"scripts: {union.scripts} uploaded, {union.truncated} truncated files on the server,"
          f" {union.sent_twice} sent twice whole (same time stamp, same content)")
    print("at the head office, after loading every uploaded file in upload order:")
    print(f"{'table':20} {'rows':>7} {'missing':>8} {'duplicated':>11} {'max copies':>11}")
    for name, rows, missing, copies, most in table:
        print(f"{name:20} {rows:7} {missing:8} {copies:11} {most:11}")
    print(f"crashes: {crashes}, rows: {sum(row[1] for row in table)}, missing: "
          f"{sum(row[2] for row in table)}, duplicated: {sum(row[3] for row in table)},"
          f" unmarked or wrongly marked: {len(mark_list)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ferrix", required=True, type=pathlib.Path)
    parser.add_argument("--sales", type=int, default=2000, help="pending sales at the start")
    parser.add_argument("--crashes", type=int, default=8)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--work", type=pathlib.Path, help="kept afterwards (default: temporary)")
    args = parser.parse_args()
    print(f"crash test: {args.sales} pending sales, {args.crashes} crashes, seed {args.seed}",
          flush=True)
    with contextlib.ExitStack() as stack:
        work = args.work or pathlib.Path(stack.enter_context(tempfile.TemporaryDirectory()))
        faults = crash_test(args, work, stack)
    for fault in faults:
        print("FAULT:", fault)
    print("crash test:", "failed" if faults else "passed")
    return 1 if faults else 0


def crash_test(args, work, stack):
    rng = random.Random(args.seed)
    shutil.rmtree(work, ignore_errors=True)
    shop, reference_shop, server_root = work / "shop", work / "reference", work / "ftp"
    for name in ("crash", "reference"):
        (server_root / f"FX_{name}").mkdir(parents=True)
    make_shop(shop, "crash", args.sales, args.seed)
    make_shop(reference_shop, "reference", args.sales, args.seed)
    trading = Trading(shop, args.crashes, max(5, args.sales // 200), rng)
    reference_pending = pending_rows(shop)
    for part in trading.parts:
        Trading.apply(reference_shop, part)
    source = Source(reference_shop)

    server = stack.enter_context(FtpServer(server_root))
    for folder in (shop, reference_shop):
        install_program(folder, args.ferrix, server)
    stage_times = timed_clean_run(reference_shop)
    print("reference run: " + ", ".join(f"{s} {t:.1f} s" for s, t in stage_times.items()),
          flush=True)
    reference = Union(server_root / "FX_reference", source)

    # One turn from the first kill to the clean run: a killed run's gzip.exe is
    # left for the next run to end, as on a shop PC.
    with process_name_locks():
        stages, ended_before_kill = crash_runs(shop, args.crashes, trading, stage_times,
                                               reference_pending, rng)
        Run(shop).finish(1800)
    union = Union(server_root / "FX_crash", source)
    crashes = sum(stages.values())
    faults = compare(union, reference, source, crashes)
    head_office = stack.enter_context(HeadOffice(work / "headoffice"))
    refused = head_office.load(server_root / "FX_crash")
    if refused:
        faults.append(f"head office: {refused}")
    table, held = head_office_figures(head_office, source)
    faults += held
    mark_list = mark_faults(shop, source)
    report(stages, ended_before_kill, union, table, mark_list)
    faults += [f"reference run: {fault}" for fault in reference.faults]
    faults += [f"reference run sent {family} {key} {n} times"
               for family in FAMILIES for key, n in reference.copies[family].items() if n != 1]
    faults += mark_list
    if crashes < args.crashes:
        faults.append(f"only {crashes} of {args.crashes} kills hit a running ferrix")
    leftovers = sorted(p.name for p in (shop / "AutoLoadData").iterdir())
    if leftovers:
        faults.append(f"left in AutoLoadData after the clean run: {leftovers}")
    return faults


if __name__ == "__main__":
    sys.exit(main())
