#!/usr/bin/env bash
# Installs the Debian packages that building, the demo and the tests need,
# when any of them is missing. Recommended packages are not installed, so
# everything used is named here: fluid because FLTK's CMake package refers to
# it, libxext-dev for the window's rounded outline.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 libcurl4-openssl-dev zlib1g-dev libfltk1.3-dev fluid libxext-dev fonts-nanum
  unixodbc-dev libsqliteodbc
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-pyftpdlib python3-openssl gzip wput
  xvfb x11-utils xdotool imagemagick strace systemd util-linux
  mariadb-server mariadb-client python3-pymysql time
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
