#!/usr/bin/env bash
# At start the engine removes the temporaries that writes cut short by a
# crash left in the vault, and nothing else: not a write that may still be
# in flight, not a person's own ".tmp" file.
set -euo pipefail
engine="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
mkdir -p "$HOME" "$tmp/Vault/Notes/2024"
export KW_CONFIG_DIR="$tmp/Vault/.tallowin"

notes="$tmp/Vault/Notes/2024"
echo stale >"$notes/walk.md.a1b2c3d4.tmp"
echo mine >"$notes/plans.tmp"
echo fresh >"$notes/walk.md.9z8y7x6w.tmp"
touch -d '2 hours ago' "$notes/walk.md.a1b2c3d4.tmp" "$notes/plans.tmp"

"$engine" >/dev/null 2>&1
[ ! -e "$notes/walk.md.a1b2c3d4.tmp" ] || { echo "stale temporary left"; exit 1; }
[ -e "$notes/plans.tmp" ] || { echo "the person's own .tmp file was removed"; exit 1; }
[ -e "$notes/walk.md.9z8y7x6w.tmp" ] || { echo "a write in flight lost its temporary"; exit 1; }
echo ok
