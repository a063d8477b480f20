#!/usr/bin/env bash
# Turns a folder of numbered frames (frame-0001.png, ...) into a video.
# Usage: render-frames.sh <frames-folder> <out.mp4> [fps]
set -euo pipefail
if [[ $# -lt 2 ]]; then
  echo "usage: render-frames.sh <frames-folder> <out.mp4> [fps]" >&2
  exit 2
fi
frames=$1
out=$2
fps=${3:-30}
exec python3 "$(dirname "$0")/heavy_slot.py" -- \
  ffmpeg -hide_banner -loglevel error -y -framerate "$fps" -i "$frames/frame-%04d.png" \
  -c:v libx264 -pix_fmt yuv420p -movflags +faststart "$out"
