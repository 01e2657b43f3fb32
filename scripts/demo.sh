#!/usr/bin/env bash
# One full run of Ferrix on a demo shop: builds, creates the shop, starts a
# loopback FTP server, runs ferrix once and shows what arrived.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target ferrix

demo=$root/demo
rm -rf "$demo"
shop=$demo/shop
server_root=$demo/ftp
mkdir -p "$shop" "$server_root"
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

echo "== ferrix: one run (FTP server on 127.0.0.1:$port)"
if [ -n "${DISPLAY:-}" ]; then "$shop/ferrix"; else env -u DISPLAY "$shop/ferrix"; fi

echo "== run log"
iconv -f CP949 -t UTF-8 "$shop"/*U.log
echo "== on the server"
ls -l "$server_root"/FX_demo
echo "== first lines of the uploaded script"
for gz in "$server_root"/FX_demo/*.gz; do
  # sed reads to the end: head would close the pipe early, and pipefail would
  # report the SIGPIPE as a failed demo.
  gzip -dc "$gz" | iconv -f CP949 -t UTF-8 | sed -n "1,5p" | cut -c 1-200
done
