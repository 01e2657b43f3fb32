#!/usr/bin/python3
"""Restart within the second of a killed run.

A run's upload script is named after the second the run started, so a run
started in the same second as a run that was just killed gets the same name.
Two cases, each on its own shop, each ended by a clean run:

- cut script: the killed run was writing its script (its lines wait in
  memory until their marks are due, so the file may hold some, none, or in a
  power cut half a line); the new run's statements must not be glued onto it;
- waiting archive: the killed run had compressed its script but not sent it,
  and the shop has sold more since; the new run's compression must not replace
  the archive that waits to be sent.

Afterwards every source row must be in the uploaded scripts, as whole lines,
and every row must be marked.

Usage: same_second_restart.py --ferrix PATH [--work DIR]
"""

import argparse
import contextlib
import pathlib
import random
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import crash_test  # noqa: E402

ATTEMPTS = 5


def wait_for_second_start():
    time.sleep(1.02 - time.time() % 1)


def poll(condition, limit=60):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.002)
    return False


def script_being_written(work_folder):
    return any(work_folder.glob("*.txt"))


def archive_waiting(work_folder):
    return any(work_folder.glob("*.gz")) and not any(work_folder.glob("*.txt"))


def start_second(run):
    """The time of the run's start line, written as its script is named."""
    match = re.search(r"(\d\d:\d\d:\d\d) Ferrix.exe ... START", run.log_text())
    return match and match[1]


def kill_and_restart(shop, ready, trading_part):
    """Kills a run when ready(work folder) holds, lets the shop sell, starts the
    next run at once; True when the next run was launched within the killed
    run's second."""
    wait_for_second_start()
    run = crash_test.Run(shop)
    if not poll(lambda: ready(shop / "AutoLoadData") or run.process.poll() is not None):
        raise SystemExit("the run never reached the moment to kill it")
    if run.process.poll() is not None:
        return False  # ended before that moment
    run.process.kill()
    run.process.wait()
    crash_test.Trading.apply(shop, trading_part)
    launched = time.strftime("%H:%M:%S")
    restart = crash_test.Run(shop)
    restart.finish(600)
    return start_second(run) == launched


def case(work, name, sales, ready, ferrix, server, rng):
    shop, expected = work / name, work / f"{name}-expected"
    (server.root / f"FX_{name}").mkdir()
    crash_test.make_shop(shop, name, sales, seed=1)
    crash_test.make_shop(expected, name, sales, seed=1)
    # Each attempt after the first sells before the killed run (so it has
    # rows to write) and between the kill and the restart.
    trading = crash_test.Trading(shop, 2 * ATTEMPTS, 5, rng)
    for part in trading.parts:
        crash_test.Trading.apply(expected, part)
    source = crash_test.Source(expected)
    crash_test.install_program(shop, ferrix, server)
    parts = list(trading.parts)
    same_second = attempts = 0
    while attempts < ATTEMPTS and not same_second:
        if attempts:
            crash_test.Trading.apply(shop, parts.pop())
        same_second += kill_and_restart(shop, ready, parts.pop())
        attempts += 1
    for part in parts:
        crash_test.Trading.apply(shop, part)
    crash_test.Run(shop).finish(600)
    union = crash_test.Union(server.root / f"FX_{name}", source)
    faults = list(union.faults)
    for family in crash_test.FAMILIES:
        missing = crash_test.missing_rows(union, source, family)
        if missing:
            faults.append(f"{family}: {len(missing)} rows missing, e.g. {sorted(missing)[:5]}")
    faults += crash_test.mark_faults(shop, source)
    print(f"{name}: restarted within the killed run's second {same_second} time(s);"
          f" {len(faults)} faults")
    if not same_second:
        faults.append("no restart fell into the killed run's second")
    return [f"{name}: {fault}" for fault in faults]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ferrix", required=True, type=pathlib.Path)
    parser.add_argument("--work", type=pathlib.Path, help="kept afterwards (default: temporary)")
    args = parser.parse_args()
    rng = random.Random(1)
    with contextlib.ExitStack() as stack:
        work = args.work or pathlib.Path(stack.enter_context(tempfile.TemporaryDirectory()))
        shutil.rmtree(work, ignore_errors=True)
        (work / "ftp").mkdir(parents=True)
        server = stack.enter_context(crash_test.FtpServer(work / "ftp"))
        with crash_test.process_name_locks():
            faults = case(work, "cut_script", 2000, script_being_written, args.ferrix, server, rng)
            faults += case(work, "waiting_archive", 50, archive_waiting, args.ferrix, server, rng)
    for fault in faults:
        print("FAULT:", fault)
    print("same-second restart:", "failed" if faults else "passed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
