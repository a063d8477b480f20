#!/usr/bin/env python3
"""Run a music-generation command with a time cap.

Usage: ace_capped.py <seconds> -- <command> [args...]

Stops the command (SIGTERM, then SIGKILL after ten seconds) when it runs
longer than the cap, and exits 124 in that case, like timeout(1).
"""
import subprocess
import sys


def main(argv):
    if "--" not in argv or len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    split = argv.index("--")
    cap = float(argv[0])
    process = subprocess.Popen(argv[split + 1:])
    try:
        return process.wait(timeout=cap)
    except subprocess.TimeoutExpired:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        print(f"ace_capped: stopped after {cap:g} s", file=sys.stderr)
        return 124


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
