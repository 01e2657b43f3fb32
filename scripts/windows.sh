#!/usr/bin/env bash
# Builds ferrix.exe for 64-bit Windows and proves it with one whole run under
# wine (window, export, compression and FTP upload to a loopback server) from
# a program folder whose name holds Hangul, then runs the unit suites that
# need no Linux tool under wine.
#
#   scripts/windows.sh [BUILD_DIR]      (default: build-windows)
#
# BUILD_DIR holds the cross build and its cached libraries (windows-deps/),
# the Linux build it is compared with (linux/), wine's own prefix (wine/) and
# the smoke run's shops (smoke/). The uploaded script must be the one the
# Linux build writes for the same shop, apart from the run's own times; the
# window is saved as docs/window-windows.png. The suites must pass.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(mkdir -p "${1:-build-windows}" && cd "${1:-build-windows}" && pwd)

# wine, and xauth, which xvfb-run needs and Xvfb only recommends.
install_runners() {
  local missing=() p sudo=""
  for p in wine64 xauth; do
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

smoke=$build/smoke
rm -rf "$smoke"
mkdir -p "$smoke"
server_pids=()
trap 'kill "${server_pids[@]}" 2>/dev/null || true' EXIT

# One shop with its own FTP server: the same seed and day give both builds
# the same rows. The Windows shop's folder has a Korean name, as a shop's
# may: every path goes to Windows as UTF-16.
linux_shop=$smoke/linux/shop
windows_shop=$smoke/windows/매장
make_shop() {
  local name=$1 shop=$2 password port
  mkdir -p "$shop" "$smoke/$name/ftp/FX_demo"
  /usr/bin/python3 tools/make_shop.py --folder "$shop" --days 2 --sales-per-day 10 \
    --server-name demo --seed 17 --end-date "$(date +%F)" >/dev/null
  password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  exec {server}< <(/usr/bin/python3 tools/ftp_server.py "$smoke/$name/ftp" demo "$password" \
    2>"$smoke/$name/ftp-server.log")
  server_pids+=($!)
  read -r port <&"$server"
  (umask 077
   printf '[FTP]\r\nServer=127.0.0.1\r\nPort=%s\r\nUser=demo\r\nPassword=%s\r\n' "$port" "$password" \
     >"$shop/ftp.ini")
}

make_shop linux "$linux_shop"
make_shop windows "$windows_shop"
cp "$build/linux/src/app/ferrix" "$linux_shop/ferrix"
ln -s "$(command -v gzip)" "$linux_shop/gzip.exe"
ln -s "$(command -v wput)" "$linux_shop/wput2.exe"
cp "$build/src/app/ferrix.exe" "$build/src/app/gzip.exe" "$windows_shop/"

echo "== ferrix (Linux): one run"
env -u DISPLAY "$linux_shop/ferrix" || echo "exit status $?"

echo "== ferrix.exe under wine: one run"
export WINEPREFIX=$build/wine WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
# wine reads Unix file names in the locale's character set: UTF-8 keeps the
# Korean folder's name.
export LC_ALL=C.UTF-8
# The window is photographed while the run goes on; the fullest picture is
# the one with the whole window.
xvfb-run -a -s "-screen 0 640x400x24" bash -c '
  /usr/lib/wine/wine64 wineboot -u >/dev/null 2>&1 || true
  /usr/lib/wine/wine64 "$2/ferrix.exe" & run=$!
  n=0
  while kill -0 $run 2>/dev/null; do
    import -window root "$1/shot-$((n++)).png" 2>/dev/null || true
    sleep 0.3
  done
  wait $run || echo "exit status $?"
  /usr/lib/wine/wineserver -w' _ "$smoke/windows" "$windows_shop"
shot=$(ls -S "$smoke"/windows/shot-*.png 2>/dev/null | head -n 1)
[ -z "$shot" ] || convert "$shot" -trim +repage "$root/docs/window-windows.png"

# The script as uploaded, with the run's own time masked: the card rows'
# time of writing (CI_IN_DATE, CI_IN_TIME, the two values after the owner's
# name), which is the only value a run stamps with its clock.
uploaded() {
  gzip -dc "$smoke/$1/ftp/FX_demo"/*.gz | perl -pe '
    my $text = qr/\x27(?:[^\x27\\]|\\.)*\x27/;
    s/^(Insert Into CardItemTB .*?\)\s+Values \(-?\d+, $text, $text, $text, )$text, $text/$1\x27RUN DATE\x27, \x27RUN TIME\x27/'
}

echo "== on the servers"
ls -l "$smoke"/linux/ftp/FX_demo "$smoke"/windows/ftp/FX_demo
echo "== run log (Windows)"
iconv -f CP949 -t UTF-8 "$windows_shop"/*U.log
if cmp <(uploaded linux) <(uploaded windows); then
  echo "== the uploaded scripts are the same, apart from the run's own time"
else
  diff <(uploaded linux | iconv -f CP949 -t UTF-8) <(uploaded windows | iconv -f CP949 -t UTF-8) | cut -c 1-300 | head -n 20
  exit 1
fi

# The desktop-box case needs a display; ctest starts each suite under wine
# (CMAKE_CROSSCOMPILING_EMULATOR, with this build's prefix). The wine server
# and its services start first: started by a suite, they would hold its output
# open and ctest would wait for them until the timeout.
echo "== the suites under wine"
xvfb-run -a -s "-screen 0 640x400x24" bash -c '
  /usr/lib/wine/wineserver -p
  /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 || true
  status=0
  ctest --test-dir "$1" -j2 --output-on-failure || status=$?
  /usr/lib/wine/wineserver -k
  exit $status' _ "$build"
