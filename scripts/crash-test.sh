#!/usr/bin/env bash
# The full crash test: a backlog of 20,000 pending sales, ferrix killed 30 times
# in script generation, compression and upload, then one clean run; prints the
# figures (crashes, rows, missing, duplicated) and fails when a row is lost.
# Extra arguments go to tools/crash_test.py (--seed N, --work DIR to keep it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target ferrix
exec /usr/bin/python3 tools/crash_test.py --ferrix build/src/app/ferrix --sales 20000 --crashes 30 "$@"
