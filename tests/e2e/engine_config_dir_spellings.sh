#!/usr/bin/env bash
# KW_CONFIG_DIR however it is spelt: with a trailing "/" it still follows a
# renamed edition folder to this edition's (instead of making an empty one,
# which would look like a lost configuration); a folder whose name is not
# UTF-8 is used byte for byte, not swapped for the fallback folder.
set -euo pipefail
export LC_ALL=C  # compare bytes
engine="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
mkdir -p "$HOME" "$tmp/V/.tallowin"
cat >"$tmp/V/.tallowin/config.json" <<'JSON'
{"onboarding_complete": true, "onboarding_step": 3, "selected_assets": [],
 "photos_permission_granted": false, "full_disk_access_granted": false,
 "tessaly_path": "/kept"}
JSON

for spelling in ".tessaly" ".tessaly/" ".tessaly//" ".tessaly/." "x/../.tessaly/"; do
  out=$(KW_CONFIG_DIR="$tmp/V/$spelling" "$engine" 2>/dev/null)
  grep -qxF "configuration: $tmp/V/.tallowin/config.json" <<<"$out" ||
    { echo "KW_CONFIG_DIR=$spelling did not follow the rename: $out"; exit 1; }
  grep -qxF "vault: /kept" <<<"$out" || { echo "KW_CONFIG_DIR=$spelling lost the configuration: $out"; exit 1; }
  [ ! -e "$tmp/V/.tessaly" ] || { echo "KW_CONFIG_DIR=$spelling made an empty edition folder"; exit 1; }
done

odd=$(printf '%s/caf\xe9' "$tmp")  # Latin-1, not UTF-8
out=$(KW_CONFIG_DIR="$odd/.tallowin" "$engine" 2>/dev/null)
grep -qxF "configuration: $odd/.tallowin/config.json" <<<"$out" ||
  { echo "a configuration folder that is not UTF-8 was not used: $out"; exit 1; }
grep -qxF "vault: $odd" <<<"$out" || { echo "vault root not derived: $out"; exit 1; }
[ -d "$odd/.tallowin" ] || { echo "configuration folder not created"; exit 1; }
[ ! -e "$XDG_CONFIG_HOME/Tallowin" ] || { echo "the fallback folder was used"; exit 1; }
echo ok
