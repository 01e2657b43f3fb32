#!/usr/bin/env python3
"""Fails when a source file includes a folder its layer may not reach, when
POSIX headers appear outside sysutil/, when window-system headers (Win32,
X11, FLTK's native one) appear outside sysutil/ and app's window_shape files,
or when a third-party library's header appears outside the files that wrap
it (see docs/architecture.md).
Usage: check_layers.py SRC"""
import fnmatch
import pathlib
import re
import sys

# Which of our folders each folder may include, besides itself.
MAY_INCLUDE = {
    "sysutil": set(),
    "log": {"sysutil"},
    "db": {"sysutil", "log"},
    "settlement": {"sysutil", "log", "db"},
    "export": {"sysutil", "log", "db", "settlement"},
    "transfer": {"sysutil", "log", "db"},
    "app": {"sysutil", "log", "db", "settlement", "export", "transfer"},
}
PLATFORM_HEADER = re.compile(
    r"^(unistd|fcntl|dirent|signal|poll|pwd|grp|spawn|termios|dlfcn|sys/.+)\.h$")
WINDOW_SYSTEM_HEADER = re.compile(
    r"^(windows|winbase|winuser|wingdi|winsock2?|ws2tcpip|shellapi|shlobj|objbase|commctrl|aclapi|"
    r"sddl|tlhelp32|psapi|io|direct|X11/.+|FL/x)\.[hH]$", re.IGNORECASE)
WINDOW_SHAPE_FILE = re.compile(r"^window_shape_\w+\.cpp$")
# Each third-party library and the files that may include its headers, as
# paths below src/ (fnmatch patterns): no other file sees the library.
THIRD_PARTY = [
    ("SQLite", re.compile(r"^sqlite3(ext)?\.h$"), ["db/*.cpp"]),
    ("ODBC", re.compile(r"^(sql|sqlext|sqltypes|sqlucode)\.h$"), ["db/odbc/odbc_api.h"]),
    ("libcurl", re.compile(r"^curl/.+\.h$"), ["transfer/*.cpp"]),
    ("zlib", re.compile(r"^(zlib|zconf)\.h$"), ["app/compressed_file.cpp"]),
    ("FLTK", re.compile(r"^FL/.+\.[hH]$"), ["app/window.h", "app/window.cpp", "app/window_shape_*.cpp"]),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


# ODBC's Windows headers need windows.h before them.
ODBC_HEADER = "db/odbc/odbc_api.h"


def may_use_window_system(path, folder, relative):
    return (folder == "sysutil" or (folder == "app" and WINDOW_SHAPE_FILE.match(path.name))
            or relative == ODBC_HEADER)


def third_party_breach(relative, name):
    for library, header, places in THIRD_PARTY:
        if header.match(name) and not any(fnmatch.fnmatchcase(relative, place) for place in places):
            return f"{library} header <{name}> outside {', '.join(places)}"
    return None


def breaches(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".in"} or not path.is_file():
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in MAY_INCLUDE:
            yield f"{path}: folder {folder} has no place among the layers"
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            target = name.split("/")[0]
            if bracket == '"' and "/" in name and target != folder and target not in MAY_INCLUDE[folder]:
                yield f"{path}:{number}: {folder}/ may not include {name}"
            if bracket == "<" and folder != "sysutil" and PLATFORM_HEADER.match(name):
                yield f"{path}:{number}: platform header <{name}> outside sysutil/"
            relative = path.relative_to(src).as_posix()
            if bracket == "<" and WINDOW_SYSTEM_HEADER.match(name) and not may_use_window_system(path, folder, relative):
                yield f"{path}:{number}: platform header <{name}> outside sysutil/ and app's window_shape files"
            if bracket == "<":
                breach = third_party_breach(relative, name)
                if breach:
                    yield f"{path}:{number}: {breach}"


def main():
    found = list(breaches(pathlib.Path(sys.argv[1])))
    for line in found:
        print(line)
    print(f"{len(found)} breach(es) of the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
