#!/usr/bin/env bash
# Installs what is missing, builds (plain and with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
sanitize=$([ "${FERRIX_SKIP_SANITIZE:-0}" = 1 ] && echo 0 || echo 1)

configure() {  # build folder, extra CMake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

run_tests() {  # build folder, extra ctest arguments...
  local dir=$1; shift
  # Most tests wait on servers and timeouts more than they compute.
  ctest --test-dir "$dir" --output-on-failure -j $((jobs * 2)) "$@"
}

configure build
cmake --build build -j "$jobs"
if ((sanitize)); then
  # The sanitizer build takes the processor time that the plain tests leave
  # while they wait: at the lowest priority, so that it never holds them up.
  configure build-sanitize -DFERRIX_SANITIZE=ON
  nice -n 19 cmake --build build-sanitize -j "$jobs" >build-sanitize/build.log 2>&1 &
  sanitize_build=$!
fi
plain_tests=0
run_tests build || plain_tests=$?
if ((sanitize)); then
  if ! wait "$sanitize_build"; then
    cat build-sanitize/build.log
    exit 1
  fi
  ((plain_tests == 0)) || exit "$plain_tests"
  # The head office's scenarios through ODBC run the program code they run on
  # SQLite, and the ODBC backend's own suites run here: the plain run has them.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-sanitize \
    -E "HeadOffice.*@odbc"
fi
exit "$plain_tests"
