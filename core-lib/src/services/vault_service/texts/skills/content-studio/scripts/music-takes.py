#!/usr/bin/env python3
"""Render several takes of one music prompt, one at a time.

Usage: music-takes.py <takes> <out-folder> -- <command with {seed} and {out}>

Runs the command once per take with {seed} replaced by 1..takes and {out} by
<out-folder>/take-<n>.wav, each through heavy_slot.py so other renders wait.
Prints one line per take with its file and exit status.
"""
import os
import subprocess
import sys


def main(argv):
    if "--" not in argv or len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    split = argv.index("--")
    takes, folder = int(argv[0]), argv[1]
    template = argv[split + 1:]
    os.makedirs(folder, exist_ok=True)
    slot = os.path.join(os.path.dirname(os.path.abspath(__file__)), "heavy_slot.py")
    worst = 0
    for n in range(1, takes + 1):
        out = os.path.join(folder, f"take-{n}.wav")
        command = [a.replace("{seed}", str(n)).replace("{out}", out) for a in template]
        status = subprocess.call([sys.executable, slot, "--", *command])
        print(f"{out}\t{status}")
        worst = worst or status
    return worst


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
