#!/usr/bin/python3
"""Killed at a step of the mark journal.

Three shops, each killed once at one step of the mark journal
(tests/support/fault_shim.c kills the run as it renames the journal into
place or removes it), then run clean:

- item-heavy backlog, killed at the first journal write: the lines of a batch
  wait in memory until its marks are due, but no more than 4 MB of them, and
  bills of many long items pass that long before a batch is due;
- resend, killed at the first journal write: the whole period resent after a
  clean upload; its marks are all set at its end, so its removals and rows
  pass 4 MB first;
- refused mark, killed as the journal is removed: the point-of-sale program
  refuses the mark of the fifth sale, so the batch's first four sales are
  marked and the rest cut from the script; the journal outlives that commit.

A head office (a private MariaDB server) then loads every uploaded file in
upload order and must hold every row of the shop once; every row is marked.

Usage: mark_journal_kills.py --ferrix PATH --shim LIBRARY [--work DIR]
"""

import argparse
import contextlib
import os
import pathlib
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import crash_test  # noqa: E402

ITEMS_PER_BILL = 40
# Items as long as the head office takes them: about 1 kB a line once written.
LONG_MENU = "특선 한정식 모둠 " * 10
LONG_ORIGIN = "국내산 한우와 제철 해산물 " * 5


def add_long_items(shop):
    """Every bill gets ITEMS_PER_BILL items with long menu names."""
    with contextlib.closing(sqlite3.connect(shop / "data.mdb", isolation_level=None)) as db:
        db.execute("BEGIN")
        items = db.execute("SELECT * FROM Selling_Item GROUP BY S_ID").fetchall()
        columns = crash_test.columns(db, "Selling_Item")
        menu, origin = columns.index("Menu"), columns.index("origincomp")
        next_id = db.execute("SELECT max(SI_ID) FROM Selling_Item").fetchone()[0] + 1
        rows = []
        for item in items:
            for _ in range(ITEMS_PER_BILL):
                row = list(item)
                row[0], row[menu], row[origin] = next_id, LONG_MENU, LONG_ORIGIN
                rows.append(row)
                next_id += 1
        crash_test.insert_rows(db, "Selling_Item", rows)
        db.execute("COMMIT")


def killed_run(shop, arguments, shim, fault):
    """One run of ferrix killed at the journal step fault names."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["LD_PRELOAD"] = str(shim.resolve())
    env[fault] = "MarkJournal.dat"
    # The sanitizers' runtime would insist on being loaded first.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    run = subprocess.run([str(shop / "ferrix"), *arguments], cwd=shop, env=env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, timeout=600)
    if run.returncode != -signal.SIGKILL:
        return [f"the run was not killed ({fault}, status {run.returncode})"]
    return []


REFUSAL = ("CREATE TRIGGER refuse BEFORE UPDATE OF c_upload ON Selling WHEN new.S_ID = {}"
           " BEGIN SELECT RAISE(ABORT, 'refused by the till'); END")


def refuse_fifth_sale(shop):
    with contextlib.closing(sqlite3.connect(shop / "data.mdb", isolation_level=None)) as db:
        fifth = db.execute("SELECT S_ID FROM Selling WHERE ifnull(c_upload, 0) = 0"
                           " ORDER BY S_ID LIMIT 1 OFFSET 4").fetchone()[0]
        db.execute(REFUSAL.format(fifth))


def stop_refusing(shop):
    with contextlib.closing(sqlite3.connect(shop / "data.mdb", isolation_level=None)) as db:
        db.execute("DROP TRIGGER refuse")


def period_argument(shop):
    """T + the first and the last business day of the shop's sales."""
    with contextlib.closing(sqlite3.connect(shop / "data.mdb")) as db:
        first, last = db.execute("SELECT min(rDate), max(rDate) FROM Selling").fetchone()
    return "T" + first.replace("-", "") + last.replace("-", "")


def case(work, name, server, args):
    shop, expected = work / name, work / f"{name}-expected"
    (server.root / f"FX_{name}").mkdir()
    crash_test.make_shop(shop, name, 300, seed=3)
    add_long_items(shop)
    if name == "resend":
        # A resend replaces the period's card rows with those of config.mdb,
        # which holds no zero-amount checks of changed sales: the shop keeps
        # none, so that the head office must end up with every row.
        with contextlib.closing(crash_test.connect(shop)) as db:
            db.execute("DELETE FROM main.Credit2 WHERE price_total = 0")
    shutil.copytree(shop, expected)
    source = crash_test.Source(expected)
    crash_test.install_program(shop, args.ferrix, server)
    if name == "backlog":
        faults = killed_run(shop, [], args.shim, "FERRIX_KILL_AT_RENAME_TO")
    elif name == "resend":
        crash_test.Run(shop).finish(600)
        faults = killed_run(shop, [period_argument(shop)], args.shim, "FERRIX_KILL_AT_RENAME_TO")
    else:
        refuse_fifth_sale(shop)
        faults = killed_run(shop, [], args.shim, "FERRIX_KILL_AT_UNLINK_OF")
        stop_refusing(shop)
    crash_test.Run(shop).finish(600)

    head_office = crash_test.HeadOffice(work / f"{name}-headoffice")
    try:
        refused = head_office.load(server.root / f"FX_{name}")
        if refused:
            faults.append(f"head office: {refused}")
        table, held = crash_test.head_office_figures(head_office, source)
    finally:
        head_office.close()
    faults += held + crash_test.mark_faults(shop, source)
    rows = sum(row[1] for row in table)
    print(f"{name}: {rows} rows, missing {sum(row[2] for row in table)},"
          f" duplicated {sum(row[3] for row in table)}; {len(faults)} faults")
    return [f"{name}: {fault}" for fault in faults]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ferrix", required=True, type=pathlib.Path)
    parser.add_argument("--shim", required=True, type=pathlib.Path,
                        help="tests/support/fault_shim.c, built")
    parser.add_argument("--work", type=pathlib.Path, help="kept afterwards (default: temporary)")
    args = parser.parse_args()
    with contextlib.ExitStack() as stack:
        work = args.work or pathlib.Path(stack.enter_context(tempfile.TemporaryDirectory()))
        shutil.rmtree(work, ignore_errors=True)
        (work / "ftp").mkdir(parents=True)
        server = stack.enter_context(crash_test.FtpServer(work / "ftp"))
        with crash_test.process_name_locks():
            faults = []
            for name in ("backlog", "resend", "refused"):
                faults += case(work, name, server, args)
    for fault in faults:
        print("FAULT:", fault)
    print("mark journal kills:", "failed" if faults else "passed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
