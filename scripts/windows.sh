#!/usr/bin/env bash
# Builds ferrix.exe for 64-bit Windows, packs ferrix-windows.zip for the shop
# PC and proves the package under wine and Xvfb, each shop unpacked from the
# zip into a program folder whose name holds Hangul:
#   - one whole run (window, export, compression, FTP upload to a loopback
#     server): the uploaded script must be the one the Linux build uploads for
#     the same shop, apart from the two columns a run stamps with its clock;
#   - the same run with the shop's databases read through odbc32, unixODBC
#     and the SQLite3 driver: the same script again;
#   - the cycle against a wrong password, a server that drops the connection
#     and a healthy server: the file waits, then arrives;
#   - a run killed while its mark journal exists, then run again: the journal
#     is settled and removed, and every sale arrives exactly once;
# then runs the unit suites that need no Linux tool under wine.
#
#   scripts/windows.sh [BUILD_DIR]      (default: build-windows)
#
# BUILD_DIR holds the cross build and its cached libraries (windows-deps/),
# the Linux build it is compared with (linux/), wine's own prefix (wine/), the
# package (ferrix-windows.zip) and the smoke run's shops (smoke/). The window
# is saved as docs/window-windows.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(mkdir -p "${1:-build-windows}" && cd "${1:-build-windows}" && pwd)

fail() {
  echo "windows.sh: $*" >&2
  exit 1
}

# wine, and zip and unzip for the package.
install_runners() {
  local missing=() p sudo=""
  for p in wine64 zip unzip; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

scripts/install-deps.sh
install_runners
scripts/windows-deps.sh "$build"

echo "== ferrix.exe and the suites that run under wine"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DFERRIX_WINDOWS_DEPS="$build/windows-deps/prefix" -DFERRIX_TESTS=ON >/dev/null
nice cmake --build "$build" -j2
echo "== ferrix (Linux), for the comparison"
cmake -S . -B "$build/linux" -G Ninja -DFERRIX_TESTS=OFF >/dev/null
nice cmake --build "$build/linux" -j2 --target ferrix

# The task scheduler opens a console for a console program: ferrix.exe must be
# a windowed one (subsystem 2).
subsystem=$(x86_64-w64-mingw32-objdump -p "$build/src/app/ferrix.exe" | awk '$1 == "Subsystem" { print $2 }')
[ "$subsystem" = 00000002 ] || fail "ferrix.exe is not a windowed program (subsystem $subsystem)"

echo "== ferrix-windows.zip"
package=$build/ferrix-windows.zip
make_package() {
  local staging=$build/package f
  rm -rf "$staging" "$package"
  mkdir -p "$staging"
  # The build keeps its debug information; the shop gets the programs without.
  for f in ferrix.exe gzip.exe; do x86_64-w64-mingw32-strip -o "$staging/$f" "$build/src/app/$f"; done
  cp contrib/windows/ferrix-task.xml contrib/windows/install.ps1 "$staging/"
  # Notepad and the INI reader of Windows expect CRLF; the README's BOM tells
  # Notepad it is UTF-8.
  for f in ftp.ini iniUPLOAD.ini; do sed 's/$/\r/' "contrib/windows/$f" >"$staging/$f"; done
  { printf '\xef\xbb\xbf'; sed 's/$/\r/' contrib/windows/README.txt; } >"$staging/README.txt"
  (cd "$staging" && zip -q -X "$package" ./*)
}
make_package
unzip -l "$package"

smoke=$build/smoke
rm -rf "$smoke"
mkdir -p "$smoke"
pids=()
cleanup() {
  [ -z "${WINEPREFIX:-}" ] || /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "${pids[@]}" 2>/dev/null || true
}
trap cleanup EXIT

# The demo shops' business day starts at midnight, and a run takes its day
# from the clock: the two runs compared (seconds apart) must not straddle
# midnight, so a start in its last two minutes waits for it. Every shop's last
# business day is then that day.
to_midnight=$(($(date -d 'tomorrow 00:00' +%s) - $(date +%s)))
if ((to_midnight < 120)); then
  echo "== waiting ${to_midnight} s for midnight"
  sleep $((to_midnight + 1))
fi
day=$(date +%F)
password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')

new_shop() {
  local shop=$1
  shift
  mkdir -p "$shop"
  /usr/bin/python3 tools/make_shop.py --folder "$shop" --server-name demo --end-date "$day" "$@" \
    >/dev/null
}

# A shop installs from the package as its README says: an existing file is
# kept, and ftp.ini is filled in.
unpack() {
  unzip -q -n "$package" -d "$1"
}

# A loopback FTP server for the account demo over ROOT; its port goes to the
# variable named first.
start_server() {
  local -n port_of=$1
  local server_root=$2 mode=${3:-healthy} server
  mkdir -p "$server_root/FX_demo"
  exec {server}< <(/usr/bin/python3 tools/ftp_server.py "$server_root" demo "$password" "$mode" \
    2>>"$server_root.log")
  pids+=($!)
  read -r port_of <&"$server"
}

# ftp.ini readable by its owner alone: under wine too, since wine gives a
# file the access list of its mode.
write_ftp_ini() {
  local shop=$1 port=$2 secret=${3:-$password}
  rm -f "$shop/ftp.ini"
  (umask 077
   printf '[FTP]\r\nServer=127.0.0.1\r\nPort=%s\r\nUser=demo\r\nPassword=%s\r\n' "$port" "$secret" \
     >"$shop/ftp.ini")
}

run_log() {
  cat "$1"/*U.log | iconv -f CP949 -t UTF-8
}

work_files() {
  ls "$1/AutoLoadData" 2>/dev/null || true
}

export WINEPREFIX=$build/wine WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
# wine reads Unix file names in the locale's character set: UTF-8 keeps the
# Korean folders' names.
export LC_ALL=C.UTF-8
wine=/usr/lib/wine/wine64

# Runs a shop's ferrix.exe with the given arguments; its standard output and
# error go to files beside the shop, its exit status to the variable status.
run_windows() {
  local shop=$1
  shift
  status=0
  "$wine" "$shop/ferrix.exe" "$@" >"$shop.out" 2>"$shop.err" || status=$?
}

expect_status() {
  [ "$status" -eq "$2" ] || fail "$1: exit status $status, wanted $2"
}

# One display for every wine start. The wine server and its services start
# before any run: started by a run or a suite, they would hold its output open.
exec {xvfb}< <(exec Xvfb -displayfd 1 -screen 0 640x400x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r display <&"$xvfb"
export DISPLAY=:$display
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p
"$wine" wineboot -u >/dev/null 2>&1 || true

echo "== one run of each build on the same shop"
linux_shop=$smoke/linux/shop
windows_shop=$smoke/windows/매장
for shop in "$linux_shop" "$windows_shop"; do
  new_shop "$shop" --days 2 --sales-per-day 10 --seed 17
done
start_server linux_port "$smoke/linux/ftp"
start_server windows_port "$smoke/windows/ftp"
write_ftp_ini "$linux_shop" "$linux_port"
cp "$build/linux/src/app/ferrix" "$linux_shop/ferrix"
ln -s "$(command -v gzip)" "$linux_shop/gzip.exe"
ln -s "$(command -v wput)" "$linux_shop/wput2.exe"
unpack "$windows_shop"
write_ftp_ini "$windows_shop" "$windows_port"

env -u DISPLAY "$linux_shop/ferrix" || echo "exit status $?"

# The window is photographed while the run goes on; the fullest picture is the
# one with the whole window.
"$wine" "$windows_shop/ferrix.exe" >"$windows_shop.out" & run=$!
shots=0
while kill -0 "$run" 2>/dev/null; do
  import -window root "$smoke/windows/shot-$((shots++)).png" 2>/dev/null || true
  sleep 0.3
done
status=0
wait "$run" || status=$?
shot=$(ls -S "$smoke"/windows/shot-*.png 2>/dev/null | head -n 1)
[ -z "$shot" ] || convert "$shot" -trim +repage "$root/docs/window-windows.png"

echo "== on the servers"
ls -l "$smoke"/linux/ftp/FX_demo "$smoke"/windows/ftp/FX_demo
echo "== run log (Windows)"
run_log "$windows_shop"
expect_status "the Windows run" 0
# What a scheduler or an operator's redirect reads, though no console is open.
printed=$(tr -d '\r' <"$windows_shop.out")
grep -q '^Ferrix\.exe \.\.\. SUMMARY rows .* | sent 1 | waiting 0$' <<<"$printed" ||
  fail "no summary on standard output: $printed"
grep -qx 'Ferrix\.exe \.\.\. EXIT 0' <<<"$printed" || fail "no exit line on standard output: $printed"
run_windows "$windows_shop" --status
expect_status "--status" 0
grep -q . "$windows_shop.out" || fail "--status printed nothing"

# The script as uploaded, with the run's own time masked: the card rows'
# time of writing (CI_IN_DATE, CI_IN_TIME, the two values after the owner's
# name), the only values a run stamps with its clock. A card row the mask
# does not fit fails the comparison.
uploaded() {
  gzip -dc "$smoke/$1/ftp/FX_demo"/*.gz | perl -pe '
    my $text = qr/\x27(?:[^\x27\\]|\\.)*\x27/;
    if (/^Insert Into CardItemTB /) {
      s/^(Insert Into CardItemTB .*?\)\s+Values \(-?\d+, $text, $text, $text, )$text, $text/$1\x27RUN DATE\x27, \x27RUN TIME\x27/
        or die "the run time mask does not fit a card row\n";
    }'
}
# The script a Windows run uploaded (its folder under smoke/ first) must be
# the Linux build's.
expect_linux_upload() {
  if cmp <(uploaded linux) <(uploaded "$1"); then
    echo "== $2: the same as the Linux build's, apart from the run's own time"
  else
    diff <(uploaded linux | iconv -f CP949 -t UTF-8) <(uploaded "$1" | iconv -f CP949 -t UTF-8) |
      cut -c 1-300 | head -n 20
    fail "$2 differs from the Linux build's"
  fi
}
expect_linux_upload windows "the uploaded script"

echo "== the same shop through ODBC: odbc32, unixODBC and the SQLite3 driver"
# config.ini names a DSN for each database, which unixODBC finds in the
# odbc.ini that ODBCINI names, with the Unix path of the file: the Linux
# driver takes no Z: path, and a connection string whose path holds Hangul
# does not connect under wine.
odbc_shop=$smoke/odbc/점포
new_shop "$odbc_shop" --days 2 --sales-per-day 10 --seed 17
unpack "$odbc_shop"
start_server odbc_port "$smoke/odbc/ftp"
write_ftp_ini "$odbc_shop" "$odbc_port"
export ODBCINI=$smoke/odbc/odbc.ini
printf '\r\n[ODBC]\r\n' >>"$odbc_shop/config.ini"
for db in data config outgo; do
  printf '[ferrix-%s]\nDriver=SQLite3\nDatabase=%s/%s.mdb\nTimeout=5000\n\n' "$db" "$odbc_shop" "$db" \
    >>"$ODBCINI"
  printf '%s.mdb=ferrix-%s\r\n' "$db" "$db" >>"$odbc_shop/config.ini"
done
run_windows "$odbc_shop" --check
grep -a 'mdb: ' "$odbc_shop.out" | tr -d '\r'
[ "$(grep -ac 'mdb: ODBC, SQLite ' "$odbc_shop.out")" -eq 3 ] ||
  fail "--check does not say that ODBC opened the three databases"
run_windows "$odbc_shop"
run_log "$odbc_shop" | grep -E '<e>|E\)|SUMMARY|EXIT' | cut -c 1-200
expect_status "the run through ODBC" 0
expect_linux_upload odbc "the script uploaded through ODBC"
unset ODBCINI

echo "== the cycle under wine: a wrong password, a dropped connection, a healthy server"
cycle_shop=$smoke/cycle/가게
new_shop "$cycle_shop" --days 1 --sales-per-day 5 --seed 23
unpack "$cycle_shop"
start_server healthy_port "$smoke/cycle/ftp"
start_server drop_port "$smoke/cycle/ftp-drop" drop

write_ftp_ini "$cycle_shop" "$healthy_port" "not-$password"
run_windows "$cycle_shop" /q
expect_status "a wrong password" 2
[ "$(work_files "$cycle_shop")" != "" ] || fail "a wrong password: no file waits"
[ -z "$(ls "$smoke/cycle/ftp/FX_demo")" ] || fail "a wrong password: a file reached the server"

write_ftp_ini "$cycle_shop" "$drop_port"
run_windows "$cycle_shop" /q
expect_status "a dropped connection" 2
[ "$(work_files "$cycle_shop")" != "" ] || fail "a dropped connection: no file waits"
! ls "$smoke/cycle/ftp-drop/FX_demo"/*.gz >/dev/null 2>&1 ||
  fail "a dropped connection: a part of the file lies under its final name"

write_ftp_ini "$cycle_shop" "$healthy_port"
run_windows "$cycle_shop" /q
expect_status "a healthy server" 0
[ -z "$(work_files "$cycle_shop")" ] || fail "a healthy server: files still wait: $(work_files "$cycle_shop")"
sent=("$smoke/cycle/ftp/FX_demo"/*.gz)
[ ${#sent[@]} -eq 1 ] || fail "a healthy server: ${#sent[@]} files arrived, wanted 1"
gzip -dc "${sent[0]}" | tail -n 1 | grep -q '^# END #' || fail "the file that arrived is not whole"
if grep -rqF "$password" "$cycle_shop"/*.log; then fail "the password is in a log"; fi
run_log "$cycle_shop" | grep -E 'Failure|SUMMARY|EXIT' | cut -c 1-200

echo "== a run killed while its mark journal exists, then run again"
journal_shop=$smoke/journal/일지
journal=$journal_shop/MarkJournal.dat
new_shop "$journal_shop" --days 3 --sales-per-day 1000 --seed 29
unpack "$journal_shop"
start_server journal_port "$smoke/journal/ftp"
write_ftp_ini "$journal_shop" "$journal_port"
# The journal stands from a batch's first line until its marks commit, most
# of the export: a run is ended by SIGKILL as soon as it is seen.
for attempt in 1 2 3; do
  "$wine" "$journal_shop/ferrix.exe" /q >/dev/null 2>&1 & run=$!
  while kill -0 "$run" 2>/dev/null && [ ! -e "$journal" ]; do sleep 0.02; done
  kill -KILL "$run" 2>/dev/null || true
  wait "$run" || true
  [ ! -e "$journal" ] || break
done
[ -e "$journal" ] || fail "no run was caught with its mark journal written"
echo "killed in attempt $attempt with $(stat -c %s "$journal") bytes of journal"
run_windows "$journal_shop" /q
expect_status "the run after the kill" 0
[ ! -e "$journal" ] || fail "the mark journal is still there"
run_log "$journal_shop" | grep -E '끊긴 배치 (표시|제외)' ||
  fail "the run after the kill did not settle the journal"
[ -z "$(work_files "$journal_shop")" ] || fail "files still wait: $(work_files "$journal_shop")"
sales=$(/usr/bin/python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM Selling").fetchone()[0])' \
  "$journal_shop/data.mdb")
for f in "$smoke/journal/ftp/FX_demo"/*.gz; do gzip -dc "$f"; done |
  grep -a '^Insert Into SellingTB ' >"$smoke/journal/sent-sales.txt"
sent=$(wc -l <"$smoke/journal/sent-sales.txt")
twice=$(sort "$smoke/journal/sent-sales.txt" | uniq -d | wc -l)
[ "$sent" -eq "$sales" ] && [ "$twice" -eq 0 ] ||
  fail "$sales sales in the shop, $sent sent, $twice of them more than once"
echo "$sales sales, each sent once"

# ctest starts each suite under wine (CMAKE_CROSSCOMPILING_EMULATOR, with this
# build's prefix) on the display above, which the desktop-box case needs.
echo "== the suites under wine"
ctest --test-dir "$build" -j2 --output-on-failure

echo "== windows.sh passed in $SECONDS s"
