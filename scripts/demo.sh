#!/usr/bin/env bash
# One full run of Ferrix on a demo shop: builds, creates the shop, starts a
# loopback FTP server, checks the settings, runs ferrix once with its
# progress on the terminal and shows what arrived.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
echo "== Ferrix demo. The first time, installing what is missing and building ferrix"
echo "   take several minutes (some 10 on two cores); later demos take seconds."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target ferrix

demo=$root/demo
rm -rf "$demo"
shop=$demo/shop
server_root=$demo/ftp
mkdir -p "$shop" "$server_root"
echo "== the demo shop"
/usr/bin/python3 tools/make_shop.py --folder "$shop" --days 3 --sales-per-day 20 --server-name demo

# The program folder: the executable, its compressor and its fallback uploader.
cp build/src/app/ferrix "$shop/ferrix"
ln -s "$(command -v gzip)" "$shop/gzip.exe"
ln -s "$(command -v wput)" "$shop/wput2.exe"

password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
exec 3< <(/usr/bin/python3 tools/ftp_server.py "$server_root" demo "$password" 2>"$demo/ftp-server.log")
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
read -r port <&3
mkdir -p "$server_root/FX_demo"

umask 077
printf '[FTP]\r\nServer=127.0.0.1\r\nPort=%s\r\nUser=demo\r\nPassword=%s\r\n' "$port" "$password" \
  >"$shop/ftp.ini"

echo "== ferrix --check: the settings, the databases and the server, before the run"
"$shop/ferrix" --check

echo "== ferrix: one run (FTP server on 127.0.0.1:$port), its run log as it grows"
# Without a display ferrix shows its progress on the terminal, and the run
# log's lines follow each stage.
env -u DISPLAY "$shop/ferrix" >"$demo/ferrix.out" &
ferrix_pid=$!
{ tail -n +1 -F --pid="$ferrix_pid" "$shop/$(date +%Y%m%d)U.log" 2>/dev/null || true; } |
  iconv -f CP949 -t UTF-8 | sed 's/^/   | /'
status=0
wait "$ferrix_pid" || status=$?
echo "== what ferrix printed on standard output (exit status $status)"
cat "$demo/ferrix.out"

echo "== the transfer log's last lines"
iconv -f CP949 -t UTF-8 "$shop"/*INet.log | tail -n 8
echo "== on the server"
ls -l "$server_root"/FX_demo
echo "== a few uploaded rows with their values"
for gz in "$server_root"/FX_demo/*.gz; do
  /usr/bin/python3 tools/demo_report.py rows "$gz" | cut -c 1-200
done
echo "== the summary's counts against the demo shop's rows"
/usr/bin/python3 tools/demo_report.py counts "$shop" "$(grep SUMMARY "$demo/ferrix.out")"
echo "== ferrix --status"
"$shop/ferrix" --status || true
