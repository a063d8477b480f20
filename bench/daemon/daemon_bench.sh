#!/usr/bin/env bash
# Whole-program figures of the engine, on generated vaults (the registry
# index bench makes them and measures its floor in the same run):
#   once     `daemon --once` on an N-note vault without an index (the full
#            build), against the floor of reading every note on all cores and
#            inserting the same rows in one transaction
#   start    time from starting `daemon` to its port file, on an M-note vault
#            whose index is already built
#   idle     the engine's resident memory once it has started and sits idle
# Medians of R runs.
#
# Usage: bench/daemon/daemon_bench.sh [N] [M] [R]   (defaults 100000 10000 5)
# Needs the release build: cmake --preset release && cmake --build --preset
# release --target tessaly_daemon registry_index_bench
set -euo pipefail
cd "$(dirname "$0")/../.."
n="${1:-100000}" m="${2:-10000}" r="${3:-5}"
engine="$PWD/build/release/core-lib/tessaly_daemon"
index_bench="$PWD/build/release/bench/registry_index_bench"
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CACHE_HOME="$tmp/home/.cache"
mkdir -p "$HOME"

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }

# A vault of $1 notes in $2, with a configuration that names it and an
# active identity; prints the floor line of the index bench.
make_vault() {
  "$index_bench" "$1" --repeat 1 --dir "$2" 2>/dev/null | grep '^floor' || true
  mkdir -p "$2/vault/.tallowin"
  cat >"$2/vault/.tallowin/config.json" <<JSON
{"tessaly_path": "$2/vault", "onboarding_complete": true, "onboarding_step": 0,
 "selected_assets": [], "photos_permission_granted": false, "full_disk_access_granted": false,
 "identities": [{"id": "me", "display_name": "Me", "created_at": "2026-01-01T00:00:00+00:00", "is_default": true}],
 "active_identity_id": "me",
 "completed_migrations": ["fresh_install_bootstrap", "v0.11_vlm_backend_reseed", "v0.2.0_windows_gpu_transcription", "photo_url_v1", "photo_url_v2"]}
JSON
}

index_file() { find "$HOME" -name registry_index.sqlite -path "*$(basename "$1")*" | head -1; }

echo "engine bench: N=$n notes for --once, M=$m notes for start-up, $r runs"
make_vault "$n" "$tmp/big"
export KW_CONFIG_DIR="$tmp/big/vault/.tallowin"
for _ in $(seq "$r"); do
  find "$HOME" -name 'registry_index.sqlite*' -delete
  start=$(now)
  "$engine" daemon --once >/dev/null 2>"$tmp/once.err" || { tail -3 "$tmp/once.err" >&2; exit 1; }
  echo "$(now) - $start" | bc
done | median | xargs printf 'daemon --once, %s notes, no index yet: median %.3f s\n' "$n"

make_vault "$m" "$tmp/small" >/dev/null
export KW_CONFIG_DIR="$tmp/small/vault/.tallowin"
"$engine" daemon --once >/dev/null 2>"$tmp/once.err" || { tail -3 "$tmp/once.err" >&2; exit 1; }
rss=()
for _ in $(seq "$r"); do
  port_file=""
  start=$(now)
  "$engine" daemon >/dev/null 2>&1 &
  pid=$!
  while [ -z "$port_file" ]; do
    port_file=$(find "$HOME" -name daemon.port 2>/dev/null | head -1)
  done
  echo "$(now) - $start" | bc >>"$tmp/start"
  sleep 3  # let start-up finish; the engine then sits idle
  rss+=("$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)")
  kill -TERM "$pid"
  wait "$pid" || true
done
median <"$tmp/start" | xargs printf 'start to port file, %s notes indexed: median %.3f s\n' "$m"
printf '%s\n' "${rss[@]}" | median | xargs printf 'resident memory while idle: median %s kB\n'
