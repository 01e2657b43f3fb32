#!/bin/sh
# systemd-analyze verify on the units of contrib/systemd. verify insists that
# the program exists, so the units are checked as copies whose program folder
# /opt/ferrix is a temporary one holding the built ferrix. Any message fails,
# warnings (an unknown key, a value ignored) included.
# Usage: check_systemd_units.sh SOURCE_DIR FERRIX
set -eu
source_dir=$1
ferrix=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/ferrix"
cp "$ferrix" "$work/ferrix/ferrix"
for unit in ferrix.service ferrix.timer; do
  sed "s|/opt/ferrix|$work/ferrix|g" "$source_dir/contrib/systemd/$unit" >"$work/$unit"
done
if ! messages=$(systemd-analyze verify "$work/ferrix.service" "$work/ferrix.timer" 2>&1) ||
  [ -n "$messages" ]; then
  printf '%s\n' "$messages"
  exit 1
fi
echo "ferrix.service and ferrix.timer verified"
