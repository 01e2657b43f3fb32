#!/usr/bin/python3
"""Loads a shop's uploaded scripts into the head-office database.

Usage: load_scripts.py SOCKET DATABASE FOLDER

Applies every compressed upload script in FOLDER (the shop's FTP folder) in
upload order, the order of the remote names YYYYMMDD_hhmmss_TICK[_2].gz (time
stamp first, the tick count breaking ties), one transaction per script, and
moves each applied script into FOLDER/loaded. A script is CP949 text, one
statement per line, ending with the line "# END #". Connects as root through
the server's SOCKET and keeps the server's default sql_mode, in which a
backslash escapes the next character inside a literal, as the scripts expect.

Prints one line per script; stops at the first statement the server refuses,
naming the script and its line, with exit status 1.
"""

import gzip
import pathlib
import re
import sys

import pymysql

REMOTE_NAME = re.compile(r"(\d{8}_\d{6})_(-?\d+)(?:_2)?\.gz")
END_MARKER = "# END #"


class ScriptError(Exception):
    pass


def upload_order(folder):
    names = []
    for path in folder.iterdir():
        match = REMOTE_NAME.fullmatch(path.name)
        if match and path.is_file():
            names.append(((match[1], int(match[2])), path))
    return [path for _, path in sorted(names)]


def statements(path):
    """The script's statement lines with their line numbers."""
    try:
        text = gzip.decompress(path.read_bytes()).decode("cp949")
    except UnicodeDecodeError as error:
        raise ScriptError(f"{path.name}: not CP949 text ({error})") from error
    lines = text.split("\r\n")
    if END_MARKER not in lines:
        raise ScriptError(f"{path.name}: no end marker")
    for number, line in enumerate(lines[:lines.index(END_MARKER)], start=1):
        if line.strip():
            yield number, line


def apply_script(connection, path):
    count = 0
    with connection.cursor() as cursor:
        try:
            for number, line in statements(path):
                try:
                    cursor.execute(line)
                except pymysql.MySQLError as error:
                    raise ScriptError(f"{path.name} line {number}: {error}\n  {line}") from error
                count += 1
        except BaseException:
            connection.rollback()
            raise
    connection.commit()
    return count


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    socket, database, folder = argv[1], argv[2], pathlib.Path(argv[3])
    loaded = folder / "loaded"
    loaded.mkdir(exist_ok=True)
    connection = pymysql.connect(unix_socket=socket, user="root", database=database,
                                 charset="utf8mb4", autocommit=False)
    try:
        for path in upload_order(folder):
            count = apply_script(connection, path)
            path.rename(loaded / path.name)
            print(f"{path.name}: {count} statements", flush=True)
    except (ScriptError, OSError) as error:
        sys.stderr.write(f"load_scripts: {error}\n")
        return 1
    finally:
        connection.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
