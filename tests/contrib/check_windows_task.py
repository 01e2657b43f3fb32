#!/usr/bin/env python3
"""Fails when contrib/windows/ferrix-task.xml is not well-formed or breaks
one of its promises: every 5 minutes, no second instance, runs whether or not
a user is logged on, runs ferrix.exe.
Usage: check_windows_task.py SOURCE_DIR"""
import pathlib
import sys
import xml.etree.ElementTree as ElementTree

NS = {"t": "http://schemas.microsoft.com/windows/2004/02/mit/task"}
PROMISES = [
    ("t:Triggers/t:TimeTrigger/t:Repetition/t:Interval", {"PT5M"}),
    ("t:Settings/t:MultipleInstancesPolicy", {"IgnoreNew"}),
    ("t:Principals/t:Principal/t:LogonType", {"S4U", "Password"}),
]


def main():
    task = ElementTree.parse(pathlib.Path(sys.argv[1]) / "contrib/windows/ferrix-task.xml").getroot()
    broken = [f"{path}: {[e.text for e in task.findall(path, NS)]}, wanted one of {sorted(wanted)}"
              for path, wanted in PROMISES
              if [e.text for e in task.findall(path, NS)] not in [[w] for w in wanted]]
    command = task.find("t:Actions/t:Exec/t:Command", NS)
    if command is None or not command.text.lower().endswith("\\ferrix.exe"):
        broken.append("the action does not start ferrix.exe")
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
