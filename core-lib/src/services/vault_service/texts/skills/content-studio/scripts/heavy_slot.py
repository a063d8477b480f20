#!/usr/bin/env python3
"""Run one heavy command at a time across sessions.

Usage: heavy_slot.py -- <command> [args...]

Waits for an exclusive lock on ~/.cache/content-studio/heavy.lock, then runs
the command and exits with its status. Sessions that start renders at the
same moment therefore take turns instead of swamping the computer.
"""
import fcntl
import os
import subprocess
import sys


def main(argv):
    if "--" not in argv or argv.index("--") == len(argv) - 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command = argv[argv.index("--") + 1:]
    folder = os.path.join(os.path.expanduser("~"), ".cache", "content-studio")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "heavy.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return subprocess.call(command)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
