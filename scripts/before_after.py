#!/usr/bin/env python3
"""Puts the rows of ferrix_scaling from two builds side by side.

usage: before_after.py BEFORE_TABLES AFTER_TABLES

Each argument is the output of one or more ferrix_scaling runs (markdown
tables); cells are found by their header's names, so a column added to the
table later does not shift the figures.
"""
import sys


def rows(text):
    """The table rows of TEXT as dicts from header name to cell."""
    names = None
    for line in text.splitlines():
        if not line.startswith("|") or line.startswith("|---"):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if cells[0] == "Pending sales":
            names = cells
        else:
            yield dict(zip(names, cells))


def cpu(cell):
    """The CPU figure of a "wall (cpu)" cell."""
    return float(cell.split("(")[1].rstrip(")"))


def speed_up(before, after):
    # The rates keep more digits than the times, which are rounded to 0.1 s.
    return f"{cpu(after['Sales/s']) / cpu(before['Sales/s']):.2f}"


def main(before_text, after_text):
    before_by_size = {row["Pending sales"]: row for row in rows(before_text)}
    print("| Pending sales | Before export s | After export s | .dump s | Before / .dump "
          "| After / .dump | Speed-up (before/after, CPU) |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for after in rows(after_text):
        size = after["Pending sales"]
        before = before_by_size[size]
        print(f"| {size} | {before['Export s']} | {after['Export s']} | {after['.dump s']} "
              f"| {before['Export / .dump time']} | {after['Export / .dump time']} "
              f"| {speed_up(before, after)} |")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2])
