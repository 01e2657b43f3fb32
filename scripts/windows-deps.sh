#!/usr/bin/env bash
# Cross-builds the static Windows libraries Ferrix links (SQLite, FLTK 1.3,
# libcurl with Schannel) from Debian's own source packages, and the small
# gzip.exe of tools/gzip, into BUILD_DIR/windows-deps:
#
#   scripts/windows-deps.sh BUILD_DIR
#
# prefix/ then holds include/ and lib/ for cmake/mingw-w64-x86_64.cmake
# (-DFERRIX_WINDOWS_DEPS=BUILD_DIR/windows-deps/prefix), bin/ holds gzip.exe.
# A library whose stamp in prefix/ names the current source version is not
# built again, so a second run takes seconds. Compiles run under nice with two
# jobs at most: the machine's cores are shared.
#
# Debian packages it installs when missing (gcc and tcl generate SQLite's
# amalgamation natively):
#   g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
#   libz-mingw-w64-dev dpkg-dev cmake ninja-build make gcc libc6-dev tcl xz-utils
# Running the results needs wine64 and xvfb besides (docs/windows.md).
set -euo pipefail
trap 'echo "$0: failed at line $LINENO (log: ${log:-none})" >&2' ERR

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  libz-mingw-w64-dev dpkg-dev cmake ninja-build make gcc libc6-dev tcl xz-utils
)
triple=x86_64-w64-mingw32
jobs=2
root=$(cd "$(dirname "$0")/.." && pwd)

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
mkdir -p "$1"
cache=$(cd "$1" && pwd)/windows-deps
sources=$cache/src
work=$cache/work
prefix=$cache/prefix
log=$cache/build.log
mkdir -p "$cache"
fallback_suite=trixie

# Runs a command with its output in the build log, shown only on failure.
quietly() {
  "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; return 1; }
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# A deb-src twin of every entry that serves Debian's own packages, so that
# apt-get source fetches from the archive this machine already uses.
add_source_entries() {
  apt-get indextargets --format '$(ORIGIN)' 'Created-By: Sources' | grep -x Debian >/dev/null && return 0
  local entries file number list=/etc/apt/sources.list.d/ferrix-windows-src
  entries=$(apt-get indextargets --format '$(ORIGIN) $(SOURCESENTRY)' 'Created-By: Packages' |
              awk '$1 == "Debian" { print $2 }' | sort -u)
  local deb822="" oneline=""
  while IFS= read -r entry; do
    file=${entry%:*} number=${entry##*:}
    case $file in
      *.sources) deb822+=$(awk -v n="$number" 'BEGIN { RS = ""; ORS = "\n\n" }
                   NR == n { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file")$'\n\n' ;;
      *) oneline+=$(sed -n "${number}s/^deb\([[:space:]]\)/deb-src\1/p" "$file")$'\n' ;;
    esac
  done <<< "$entries"
  [ -z "$deb822" ] || printf '%s' "$deb822" | as_root tee "$list.sources" >/dev/null
  [ -z "$oneline" ] || printf '%s' "$oneline" | as_root tee "$list.list" >/dev/null
  as_root apt-get update -qq
}

source_version() {
  apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1
}

is_built() {
  [ "$(cat "$prefix/.built-$1" 2>/dev/null)" = "$2" ]
}

mark_built() {
  echo "$2" > "$prefix/.built-$1"
}

# Fetches and unpacks a source package with Debian's patches applied and
# prints its folder. The archive's pool can lack files its index lists (the
# mirror here has no FLTK 1.3.8); then the upstream tarball of the same package
# in the next Debian release is used, checked by apt against that release's
# signed index.
fetch_source() {
  local package=$1 version=$2
  local folder=$sources/$package-${version%-*}
  mkdir -p "$sources"
  if [ -d "$folder" ] ||
     (cd "$sources" && apt-get source --download-only "$package=$version" >>"$log" 2>&1); then
    [ -d "$folder" ] || (cd "$sources" && quietly dpkg-source -x "${package}_${version#*:}.dsc" "$folder")
    echo "$folder"
  else
    fetch_upstream "$package"
  fi
}

fetch_upstream() {
  local package=$1 state=$cache/apt-$fallback_suite uri tarball folder
  uri=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Sources' 'Label: Debian' | awk 'NR == 1')
  local apt_options=(-o "Dir::Etc::SourceList=$state/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                     -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache")
  mkdir -p "$state/lists/partial" "$state/cache"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $fallback_suite main" \
    > "$state/sources.list"
  echo "$package: not in this archive's pool, taking the upstream source of $fallback_suite" >&2
  quietly apt-get "${apt_options[@]}" update
  # Only the upstream tarball is needed; the rest may be missing as well.
  (cd "$sources" && apt-get "${apt_options[@]}" source --download-only "$package" >>"$log" 2>&1) || true
  tarball=$(ls "$sources/${package}_"*.orig.tar.* | sort -V | tail -n 1)
  folder=$sources/$(basename "${tarball%.orig.tar.*}" | tr _ -)
  mkdir -p "$folder"
  tar -xf "$tarball" -C "$folder" --strip-components=1
  echo "$folder"
}

# The amalgamation is generated natively (it needs tclsh), then compiled with
# the options of Debian's own build, so that both builds run the same SQLite.
build_sqlite() {
  local version folder native=$work/sqlite-native
  version=$(source_version sqlite3)
  is_built sqlite3 "$version" && return 0
  folder=$(fetch_source sqlite3 "$version")
  mkdir -p "$native" "$prefix/include" "$prefix/lib"
  (cd "$native" && quietly nice -n 19 "$folder/configure" --disable-tcl &&
     quietly nice -n 19 make -j"$jobs" sqlite3.c)
  quietly nice -n 19 "$triple-gcc-posix" -c -O2 -fno-strict-aliasing \
    -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS \
    -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY \
    -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW \
    -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1 \
    -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3_TOKENIZER=1 \
    -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_PREUPDATE_HOOK \
    -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB -DSQLITE_MAX_VARIABLE_NUMBER=250000 \
    "$native/sqlite3.c" -o "$native/sqlite3.o"
  rm -f "$prefix/lib/libsqlite3.a"
  "$triple-ar" rcs "$prefix/lib/libsqlite3.a" "$native/sqlite3.o"
  cp "$native/sqlite3.h" "$folder/src/sqlite3ext.h" "$prefix/include/"
  mark_built sqlite3 "$version"
}

cross_cmake() {
  local folder=$1 build=$2
  shift 2
  rm -rf "$build"  # a cache left by other options would override the ones given
  quietly nice -n 19 cmake -S "$folder" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DFERRIX_WINDOWS_DEPS="$prefix" "$@"
}

# FLTK's base library only: no OpenGL, images, forms, fluid, tests or docs.
build_fltk() {
  local version folder build=$work/fltk
  version=$(source_version fltk1.3)
  is_built fltk "$version" && return 0
  folder=$(fetch_source fltk1.3 "$version")
  cross_cmake "$folder" "$build" -DOPTION_USE_GL=OFF -DFLTK_BUILD_TEST=OFF \
    -DOPTION_BUILD_HTML_DOCUMENTATION=OFF -DOPTION_BUILD_PDF_DOCUMENTATION=OFF
  quietly nice -n 19 cmake --build "$build" -j "$jobs" --target fltk
  mkdir -p "$prefix/include/FL" "$prefix/lib"
  cp "$folder"/FL/*.H "$folder"/FL/*.h "$build"/FL/abi-version.h "$prefix/include/FL/"
  cp "$build/lib/libfltk.a" "$prefix/lib/"
  mark_built fltk "$version"
}

# libcurl for FTP and explicit FTPS, with Schannel for TLS (Windows' own
# certificate store); the other protocols and optional libraries are off.
# HTTP stays: Debian's security fix of the FTP reply reader calls into it.
build_curl() {
  local version folder build=$work/curl
  version=$(source_version curl)
  is_built curl "$version" && return 0
  folder=$(fetch_source curl "$version")
  local off=(DICT FILE GOPHER IMAP LDAP LDAPS MQTT POP3 RTSP SMB SMTP TELNET TFTP
             ALTSVC HSTS DOH)
  off=("${off[@]/#/-DCURL_DISABLE_}")
  cross_cmake "$folder" "$build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_USE_LIBSSH2=OFF "${off[@]/%/=ON}"
  quietly nice -n 19 cmake --build "$build" -j "$jobs"
  quietly cmake --install "$build"
  mark_built curl "$version"
}

# The compressor for runs under wine; a real shop has its own gzip.exe.
build_gzip() {
  [ "$prefix/bin/gzip.exe" -nt "$root/tools/gzip/gzip.cpp" ] && return 0
  mkdir -p "$prefix/bin"
  quietly nice -n 19 "$triple-g++-posix" -std=c++20 -O2 -Wall -Wextra -municode -static \
    "$root/tools/gzip/gzip.cpp" -lz -o "$prefix/bin/gzip.exe"
}

main() {
  install_packages
  add_source_entries
  build_sqlite
  build_fltk
  build_curl
  build_gzip
}

main
