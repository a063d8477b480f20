#!/usr/bin/env bash
# Reads one script with several voices, one take each, for the person to pick.
# Usage: voice-sweep.sh <script.txt> <out-folder> <command> <voice>...
# The command is called as: <command> <voice> <script.txt> <out-folder>/<voice>.wav
set -euo pipefail
if [[ $# -lt 4 ]]; then
  echo "usage: voice-sweep.sh <script.txt> <out-folder> <command> <voice>..." >&2
  exit 2
fi
script=$1
out=$2
command=$3
shift 3
mkdir -p "$out"
for voice in "$@"; do
  python3 "$(dirname "$0")/heavy_slot.py" -- "$command" "$voice" "$script" "$out/$voice.wav"
  echo "$out/$voice.wav"
done
