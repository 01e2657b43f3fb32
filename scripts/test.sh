#!/usr/bin/env bash
# Installs what is missing, builds (plain and with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

run_suite() {  # build folder, extra CMake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # Most tests wait on servers and timeouts more than they compute.
  ctest --test-dir "$dir" --output-on-failure -j $((jobs * 2))
}

run_suite build
if [ "${FERRIX_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-sanitize -DFERRIX_SANITIZE=ON
fi
