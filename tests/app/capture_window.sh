#!/usr/bin/env bash
# Regenerates docs/window.png: the window as it looks during a run, shown by
# ferrix_probe on a virtual X server and cut out of a screenshot.
# Usage: tests/app/capture_window.sh BUILD_FOLDER [OUTPUT_PNG]
set -euo pipefail
build=${1:?usage: $0 BUILD_FOLDER [OUTPUT_PNG]}
output=$(realpath -m "${2:-$(dirname "$0")/../../docs/window.png}")
work=$(mktemp -d)
cleanup() {
  kill ${probe:-} ${xvfb:-} 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$build/tests/app/ferrix_probe" "$work/"
printf '[경영자]\r\nSvrDbName=demo\r\n' | iconv -f UTF-8 -t CP949 >"$work/config.ini"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

"$work/ferrix_probe" >/dev/null &
probe=$!
xdotool search --sync --onlyvisible --name '^Quolmar' >/dev/null
sleep 1 # the first paint
mkdir -p "$(dirname "$output")"
import -window root -crop 500x300+262+250 +repage "$output"
echo "$output"
