#!/usr/bin/python3
"""Power-cut ordering: traces the system calls of one ferrix run on a small
shop and shows that no mark can outlive a power cut without its statements.

The shop databases use SQLite's rollback journal in DELETE mode: a transaction
commits when the -journal file is unlinked, after the journal and then the
database have been synced. The trace shows, at every such commit of data.mdb
or config.mdb:

- ordering: every byte written to the upload script before the commit was
  fsync'd before it;
- rows: the database as it stood right after the commit (rebuilt from the
  page writes of the trace onto a copy of the files taken before the run)
  marks only rows whose statements lie, as whole lines, in the part of the
  script synced before the commit; a deleted attendance entry is gone from
  employee_item_deleted only when its removal statement is in that part.

And at every removal of a script by the compressor (gzip.exe, traced as a
child): its .gz file and the work folder were synced before it, so a power
cut cannot leave the marked rows with neither the script nor whole gzip data.

Usage: power_cut_order.py --ferrix PATH [--sales N] [--work DIR]
"""

import argparse
import contextlib
import os
import pathlib
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import crash_test  # noqa: E402  (the shop, the FTP server and the script parser)

DATABASES = ("data.mdb", "config.mdb")
SYNCS = ("fsync", "fdatasync")
CALL = re.compile(r"(\w+)\((.*)\)\s+= (-?\d+)(?:<[^>]*>)?(?: .*)?")
FD_ARGUMENT = re.compile(r'(\d+)<((?:[^>\\]|\\.)*)>(?:, "((?:[^"\\]|\\.)*)")?')
PATH_ARGUMENT = re.compile(r'"((?:[^"\\]|\\.)*)"')


def unescape(text):
    """strace's quoted form (with -xx every byte is \\xNN) back to bytes."""
    return re.sub(rb"\\x([0-9a-f]{2})", lambda m: bytes([int(m[1], 16)]),
                  text.encode("latin-1"))


class Call:
    def __init__(self, name, arguments, result):
        self.name, self.result = name, int(result)
        self.path = self.data = None
        self.offset = None
        if match := FD_ARGUMENT.match(arguments):
            self.path = unescape(match[2]).decode("utf-8", errors="replace")
            if match[3] is not None:
                self.data = unescape(match[3])
            if name in ("pwrite64", "ftruncate"):  # offset, or the new length
                self.offset = int(arguments.rsplit(",", 1)[1])
        elif match := PATH_ARGUMENT.search(arguments):
            self.path = unescape(match[1]).decode("utf-8", errors="replace")


def read_trace(path):
    calls = []
    for line in path.read_text(encoding="latin-1").splitlines():
        if match := CALL.fullmatch(line.strip()):
            calls.append(Call(*match.groups()))
    return calls


def traced_run(program, trace):
    """One run of ferrix under strace; the calls of the ferrix process."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    # LeakSanitizer cannot work under ptrace; the other suites look for leaks.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    subprocess.run(["strace", "-f", "-ff", "--seccomp-bpf", "-y", "-xx", "-s", "16777216",
                    "-e", "trace=openat,write,pwrite64,fsync,fdatasync,ftruncate,unlink,"
                    "unlinkat,rename,close", "-o", str(trace), "./ferrix"],
                   cwd=program, env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    traces = [read_trace(path) for path in trace.parent.glob(trace.name + ".*")]
    mine = [calls for calls in traces
            if any(c.name == "openat" and c.path.endswith("/data.mdb") for c in calls)]
    if len(mine) != 1:
        raise SystemExit(f"{len(mine)} traced processes opened data.mdb, expected 1")
    return mine[0], traces


def is_script(path):
    return path is not None and "/AutoLoadData/" in path and path.endswith(".txt")


def compression_faults(traces):
    """Removals of a script by the compressor, and those not preceded by syncs
    of the script's .gz file and of the work folder."""
    removals, faults = 0, []
    for calls in traces:
        for index, call in enumerate(calls):
            # unlinkat(folder, "name.txt"): the compressor removing its input.
            if call.name != "unlinkat" or not (call.path or "").endswith("/AutoLoadData"):
                continue
            script = call.path + "/" + call.data.decode("utf-8", errors="replace")
            if not script.endswith(".txt"):
                continue
            removals += 1
            synced = {c.path for c in calls[:index] if c.name in SYNCS}
            for needed in (script + ".gz", call.path):
                if needed not in synced:
                    faults.append(f"{pathlib.Path(script).name} removed before {needed} was synced")
    if not removals:
        faults.append("no script removed by a compressor in the trace")
    return removals, faults


def commits(calls):
    """Indexes of the commits: unlinks of a database's -journal, each checked
    for the DELETE-mode signature (journal synced, then the database)."""
    found = []
    for index, call in enumerate(calls):
        if call.name != "unlink" or not call.path.endswith("-journal"):
            continue
        database = call.path[:-len("-journal")]
        opened = max(i for i in range(index) if calls[i].name == "openat"
                     and calls[i].path == call.path)
        between = calls[opened:index]
        def synced(path):
            return [i for i, c in enumerate(between) if c.name in SYNCS and c.path == path]
        journal_synced, database_synced = synced(call.path), synced(database)
        if not journal_synced or not database_synced or database_synced[-1] < journal_synced[0]:
            raise SystemExit(f"call {index}: {call.path} removed without the rollback journal's"
                             " commit signature; the journal mode is not DELETE any more")
        found.append(index)
    return found


class Replay:
    """Walks the calls and keeps what a power cut would leave: the synced part
    of the script, and each database as of its last commit."""

    def __init__(self, shop_copy):
        self.written = bytearray()
        self.synced = 0
        self.unsynced_at_commit = []
        self.files = {name: bytearray((shop_copy / name).read_bytes()) for name in DATABASES}
        self.pending = {name: [] for name in DATABASES}  # page writes not yet committed

    def step(self, index, call):
        if is_script(call.path) and call.name == "write":
            self.written += call.data
        elif is_script(call.path) and call.name in SYNCS:
            self.synced = len(self.written)
        name = pathlib.Path(call.path or "").name
        if name in DATABASES and call.name in ("pwrite64", "ftruncate"):
            self.pending[name].append(call)
        elif call.name == "unlink" and name.removesuffix("-journal") in DATABASES:
            database = name.removesuffix("-journal")
            for write in self.pending[database]:
                self.apply(self.files[database], write)
            self.pending[database] = []
            if len(self.written) > self.synced:
                self.unsynced_at_commit.append((index, len(self.written) - self.synced))

    @staticmethod
    def apply(image, call):
        if call.name == "ftruncate":
            del image[call.offset:]
            return
        if len(call.data) != call.result:
            raise SystemExit("a page write was cut short in the trace")
        image[len(image):call.offset] = bytes(max(0, call.offset - len(image)))
        image[call.offset:call.offset + len(call.data)] = call.data

    def synced_rows(self, deleted):
        """(family, key) of every whole line in the synced part of the script."""
        text = bytes(self.written[:self.synced])
        rows = set()
        for raw in text[:text.rfind(b"\r\n") + 2].split(b"\r\n"):
            row = crash_test.Line(raw.decode("cp949")).row(deleted)
            if row:
                rows.add(row)
        # The line of a changed sale's card payment also stands for the
        # config.mdb copy, which the card export then marks without a line.
        rows |= {(crash_test.CARDS, key) for family, key in rows if family == crash_test.SALE_CARDS}
        return rows

    def committed_rows(self, folder, deleted):
        """Rows marked (or deleted entries removed) in the databases as they stand."""
        for name, image in self.files.items():
            (folder / name).write_bytes(image)
        with contextlib.closing(crash_test.connect(folder)) as db:
            def keys(query):
                return {row[0] if len(row) == 1 else tuple(row) for row in db.execute(query)}
            marked = {
                crash_test.SALES: keys("SELECT S_ID FROM Selling WHERE c_upload = -1"),
                crash_test.SALE_CARDS: keys(f"SELECT {crash_test.CARD_KEY} FROM main.Credit2"
                                            " WHERE c_upload = -1"),
                crash_test.CARDS: keys(f"SELECT {crash_test.CARD_KEY} FROM config.Credit2"
                                       " WHERE c_upload = -1"),
                crash_test.CUSTOMER: keys("SELECT ss_id FROM config.customer_selling_sum"
                                          " WHERE c_upload = -1"),
                crash_test.ATTENDANCE: keys("SELECT ei_id FROM Employee_Item"
                                            " WHERE c_upload = -1"),
                crash_test.DELETED: deleted - keys("SELECT EI_ID FROM employee_item_deleted"),
            }
        return {(family, key) for family, found in marked.items() for key in found}


def check(calls, shop_copy, scratch, deleted):
    faults = []
    commit_indexes = commits(calls)
    if not commit_indexes:
        faults.append("no commit of data.mdb or config.mdb in the trace")
    replay = Replay(shop_copy)
    first_marked = {}
    for index, call in enumerate(calls):
        replay.step(index, call)
        if index not in commit_indexes:
            continue
        committed = replay.committed_rows(scratch, deleted)
        unsynced = committed - replay.synced_rows(deleted)
        if unsynced:
            faults.append(f"after the commit at call {index}, {len(unsynced)} marked rows have "
                          f"no synced statement, e.g. {sorted(unsynced)[:3]}")
        for row in committed:
            first_marked.setdefault(row, index)
    for index, count in replay.unsynced_at_commit:
        faults.append(f"commit at call {index} with {count} script bytes written but not synced")
    return commit_indexes, first_marked, faults


# The status that tells CTest the test was skipped.
SKIPPED = 77
CAP_SYS_PTRACE = 19


def may_trace_ferrix():
    """ferrix makes itself not dumpable: a tracer without CAP_SYS_PTRACE
    cannot read its memory, and sees neither the paths nor the data of its
    calls."""
    with open("/proc/self/status") as status:
        effective = next(line for line in status if line.startswith("CapEff:"))
    return bool(int(effective.split()[1], 16) >> CAP_SYS_PTRACE & 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ferrix", required=True, type=pathlib.Path)
    parser.add_argument("--sales", type=int, default=1200)
    parser.add_argument("--work", type=pathlib.Path, help="kept afterwards (default: temporary)")
    args = parser.parse_args()
    if not may_trace_ferrix():
        print("power-cut order: skipped: tracing ferrix needs CAP_SYS_PTRACE (run as root)")
        return SKIPPED
    with contextlib.ExitStack() as stack:
        work = args.work or pathlib.Path(stack.enter_context(tempfile.TemporaryDirectory()))
        shutil.rmtree(work, ignore_errors=True)
        shop, before, scratch = work / "shop", work / "before", work / "scratch"
        (work / "ftp/FX_crash").mkdir(parents=True)
        scratch.mkdir()
        crash_test.make_shop(shop, "crash", args.sales, seed=1)
        shutil.copytree(shop, before)
        source = crash_test.Source(shop)
        deleted = source.rows[crash_test.DELETED]
        with contextlib.closing(sqlite3.connect(shop / "data.mdb")) as db:
            mode = db.execute("PRAGMA journal_mode").fetchone()[0]
        server = stack.enter_context(crash_test.FtpServer(work / "ftp"))
        crash_test.install_program(shop, args.ferrix, server)
        with crash_test.process_name_locks():
            calls, traces = traced_run(shop, work / "trace")
        commit_indexes, first_marked, faults = check(calls, before, scratch, deleted)
        compressed, compression = compression_faults(traces)
        faults += compression

    script_syncs = sum(1 for c in calls if c.name in SYNCS and is_script(c.path))
    print(f"journal mode: {mode}; traced calls of ferrix: {len(calls)}; commits: "
          f"{len(commit_indexes)}; script syncs: {script_syncs}")
    expected = {(family, key) for family in crash_test.MARKED for key in source.rows[family]}
    never = expected - set(first_marked)
    if never:
        faults.append(f"{len(never)} rows never marked in the run, e.g. {sorted(never)[:3]}")
    removals = sum(1 for family, _ in first_marked if family == crash_test.DELETED)
    print(f"rows marked and checked at their commit: {len(first_marked)}, of them deleted-entry"
          f" removals: {removals}")
    print(f"scripts removed by the compressor, checked for the syncs before: {compressed}")
    for fault in faults:
        print("FAULT:", fault)
    print("power-cut order:", "failed" if faults else "passed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
