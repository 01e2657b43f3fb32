#!/usr/bin/env bash
# Regenerates docs/scaling.md: installs what is missing, builds the benchmark
# in Release, makes (or reuses) shops of 10,000, 100,000 and 1,000,000 pending
# sales in two shapes of tools/make_shop.py and times one script generation
# on each against sqlite3 .dump, and one whole run of ferrix on the
# 100,000-sale shop of each shape against generation plus gzip -c. The shape
# "demo" has 1000 sales a day, 1 to 4 items a sale and every index of schema/;
# "backlog" is as measured at a real shop: 30 business days, 4 items a sale,
# no card payments outside sales, Credit2 out of date order, indexes on the
# sale number of Selling_Item and Credit2 alone.
# FERRIX_BENCH_BUILD names the build folder (default build-bench);
# FERRIX_BENCH_SIZES overrides the sizes and FERRIX_BENCH_SHAPES the shapes
# (default "demo backlog") for a quick look (the tables are then not
# written); FERRIX_BENCH_JOBS caps the build's parallel jobs (default: all
# cores). FERRIX_BENCH_BEFORE names a commit whose own benchmark generates the
# script on the same demo shops, each size right before the current one, for
# a before-and-after table (default 87afcb1, the commit before the speed work
# on generation; empty: no comparison).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${FERRIX_BENCH_BUILD:-build-bench}
sizes=${FERRIX_BENCH_SIZES:-10000 100000 1000000}
shapes=${FERRIX_BENCH_SHAPES:-demo backlog}
jobs=${FERRIX_BENCH_JOBS:-$(nproc)}
before=${FERRIX_BENCH_BEFORE-87afcb1}
# The comparison runs on the demo shops alone.
[[ " $shapes " == *" demo "* ]] || before=""
sales_per_day=1000  # demo
backlog_days=30

# The sources as built: the commit, "-dirty" with uncommitted changes.
commit=$(git describe --always --dirty 2>/dev/null || echo unknown)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target ferrix_scaling ferrix_row_costs

# The before commit's sources are unpacked once and built in a folder of their
# own; another commit replaces both.
if [ -n "$before" ]; then
  before_commit=$(git rev-parse --verify "$before^{commit}")
  before_short=$(git rev-parse --short "$before_commit")
  before_src=$build/before-src
  before_build=$build/before
  if [ "$(cat "$before_src/.commit" 2>/dev/null)" != "$before_commit" ]; then
    rm -rf "$before_src" "$before_build"
    mkdir -p "$before_src"
    git archive "$before_commit" | tar -x -C "$before_src"
    echo "$before_commit" >"$before_src/.commit"
  fi
  cmake -S "$before_src" -B "$before_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$before_build" -j "$jobs" --target ferrix_scaling
fi

# A shop is made once per shape and size and kept; a half-made one is made
# again.
shop_of() {
  echo "$build/bench-shops/$1-$2"
}
for shape in $shapes; do
  for size in $sizes; do
    shop=$(shop_of "$shape" "$size")
    if [ ! -e "$shop/complete" ]; then
      rm -rf "$shop"
      days=$backlog_days
      [ "$shape" != demo ] || days=$(((size + sales_per_day - 1) / sales_per_day))
      /usr/bin/python3 tools/make_shop.py --folder "$shop" --shape "$shape" --days "$days" \
        --sales "$size" --server-name bench >&2
      touch "$shop/complete"
    fi
  done
done

# Runs one benchmark and shows its table on stderr as well, through the same
# descriptor: tee /dev/stderr would open a log file again and truncate it.
logged() {
  local out
  out=$("$@") || return
  echo "$out" >&2
  echo "$out"
}

# A run of a few seconds varies by a third from one run to the next on a
# shared machine, the export and .dump alike: on the shops under a million
# sales each build runs three times, and the run whose export takes the
# median multiple of its .dump's CPU time counts.
runs_on() {
  local name
  name=$(basename "$1")
  if [ "${name##*-}" -lt 1000000 ]; then echo 3; else echo 1; fi
}
median_run() {
  awk -F'|' '/^\| [0-9]/ { split($10, ratio, /[()]/); rows[++n] = $0; key[n] = ratio[2] + 0; next }
             !seen[$0]++ { print }
             END {
               for (i = 1; i <= n; i++) {
                 below = 0
                 for (j = 1; j <= n; j++) below += key[j] < key[i] || (key[j] == key[i] && j < i)
                 if (below == int((n - 1) / 2)) print rows[i]
               }
             }'
}
timed() {
  local shop=${*: -1} run
  for ((run = 0; run < $(runs_on "$shop"); run++)); do "$@" || return; done | median_run
}

# One header for the rows of all the runs.
one_header() {
  awk '/\| Pending sales |^\|[-:|]*$/ && seen[$0]++ { next } 1'
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# Before and after take turns on each demo shop, so a change of load hits
# both.
before_tables=""
demo_tables=""
tables=""
for shape in $shapes; do
  after_tables=""
  for size in $sizes; do
    shop=$(shop_of "$shape" "$size")
    if [ -n "$before" ] && [ "$shape" = demo ]; then
      before_tables+=$(logged timed "$before_build"/bench/ferrix_scaling \
        "$before_build/bench-work" "$shop")$'\n'
    fi
    after_tables+=$(logged timed "$build"/bench/ferrix_scaling "$build/bench-work" "$shop")$'\n'
  done
  [ "$shape" != demo ] || demo_tables=$after_tables
  tables+="Shape *${shape}*, commit ${commit}:"$'\n\n'$(one_header <<<"$after_tables")$'\n\n'
done
tables=${tables%$'\n\n'}
comparison=""
if [ -n "$before_tables" ]; then
  comparison=$(scripts/before_after.py "$before_tables" "$demo_tables")
fi
# The whole run's rows, each led by its shape. A run that fails (ferrix gives
# up waiting for a slow gzip on a busy machine) is told below the table, not
# the end of the benchmark.
whole=""
whole_failures=""
for shape in $shapes; do
  for size in $sizes; do
    if [ "$size" = 100000 ]; then
      if rows=$("$build"/bench/ferrix_scaling --whole-run "$build/bench-work" \
        "$(shop_of "$shape" "$size")"); then
        whole+=$(sed -e 's/^| Pending/| Shape | Pending/' -e 's/^|---/|:---|---/' \
          -e "s/^| [0-9]/| $shape &/" <<<"$rows")$'\n'
      else
        whole_failures+=$'\n'"The whole run on the ${shape} shop failed this time; see the run log."
      fi
    fi
  done
done
whole=$(one_header <<<"$whole")$whole_failures
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
echo "$tables"
[ -z "$comparison" ] || echo "$comparison"
echo "$whole"
[ -z "${FERRIX_BENCH_SIZES:-}${FERRIX_BENCH_SHAPES:-}" ] || exit 0

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
cat >docs/scaling.md <<EOF
# Scaling of script generation

One pending-mode run of script generation (\`FX_MakeSQL\`, every sale pending) on
shops made by \`tools/make_shop.py\` in two shapes. In both a quarter of the
sales have a card payment and a third are customer sales.

- *demo*: ${sales_per_day} sales a day, 1 to 4 items a sale, a few card payments
  outside sales every day, every index of \`schema/\`.
- *backlog*, as measured at a real shop: the sales over ${backlog_days} business days,
  4 items every sale, every card payment belonging to a sale, both copies of
  Credit2 stored out of date order, and no index but those on the sale number
  of Selling_Item and of Credit2 (primary keys as in \`schema/\`).

Each size runs in its own process; *Peak MB* is its maximum resident set.
On the shops under a million sales each build runs three times, and the run
whose export takes the median multiple of its .dump's CPU time is shown: runs
of a few seconds vary by a third from one to the next on this machine.
*Statement lines* counts every SQL line of the script (sales, items, card
payments, customer sales, attendance, removals, the daily summary).
*.dump s* is \`sqlite3 data.mdb .dump > /dev/null\` plus the same for
\`config.mdb\` on the same shop: how fast the rows can be read and printed as
SQL at all. *Export / .dump time* and *Script / .dump bytes* compare the two.
Times and rates read "wall clock (CPU time)": on a busy machine the CPU
figures are the steadier ones. *Till's longest wait s*: meanwhile a stand-in
for the point-of-sale program writes to data.mdb and config.mdb every 10 ms in
short transactions; this is the longest any of them waited for its lock.

${tables}
${comparison:+
## Before and after

Script generation on the same demo shops (the backlog shape is not compared)
by this benchmark as built from an earlier commit (before) and from this one
(after): on each shop the two run one right after the other, so that a change
of load hits both alike. *.dump s* is the after run's; each ratio to .dump is
against its own run's .dump. *Speed-up* is the before run's CPU time over the
after run's (from the CPU rates of Sales/s, which keep more digits than the
times).

${comparison}

Before: commit ${before_short}; after: commit ${commit}.
}
## A whole run

One whole pending run of the \`ferrix\` program on the shop of 100,000 sales of
each shape: script generation with its marks, \`gzip.exe --synchronous\`, the
check of the \`.gz\` and the FTP upload to a loopback \`tools/ftp_server.py\`,
against generation alone (\`FX_MakeSQL\` in a child process, no till) plus
\`gzip -c\` of the finished script, and against
\`sqlite3 .dump | gzip -c\` of data.mdb and config.mdb, one after the other
(*.dump → gzip -c*: how fast the shop's rows can be read as SQL and compressed
at all; its CPU time adds the two processes, which run side by side). The
whole run's CPU time is ferrix's and gzip's; the server's is left out.

${whole}

Machine: ${cpu}, $(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC'); commit ${commit}.
Load average (1, 5, 15 min) before: ${load_before}; after: ${load_after}. The
machine was shared with other work, so the wall-clock times are upper bounds.

Regenerate with \`scripts/bench.sh\`. What one row costs, piece by piece (value
conversions, code page, field lookup, the per-sale item query, the card fee
lookup): \`${build##*/}/bench/ferrix_row_costs\` (Google Benchmark).
EOF
echo "wrote docs/scaling.md"
