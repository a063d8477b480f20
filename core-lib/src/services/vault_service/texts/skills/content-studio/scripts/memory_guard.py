#!/usr/bin/env python3
"""Wait until enough memory is free, then run a command.

Usage: memory_guard.py <gigabytes> [--timeout <seconds>] -- <command> [args...]

Reads MemAvailable from /proc/meminfo every five seconds. Exits 3 without
running the command when the timeout (default 600 s) passes first.
"""
import subprocess
import sys
import time


def available_gb():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) / (1024 * 1024)
    return 0.0


def main(argv):
    if "--" not in argv or len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    split = argv.index("--")
    options, command = argv[:split], argv[split + 1:]
    need = float(options[0])
    timeout = 600.0
    if "--timeout" in options:
        timeout = float(options[options.index("--timeout") + 1])
    deadline = time.monotonic() + timeout
    while available_gb() < need:
        if time.monotonic() > deadline:
            print(f"memory_guard: {need} GB never came free", file=sys.stderr)
            return 3
        time.sleep(5)
    return subprocess.call(command)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
