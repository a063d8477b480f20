#!/usr/bin/env bash
# The engine, started on a vault's configuration folder, finds the vault root
# from it; a saved config.json is read back; a broken one is reported with its
# place and the engine exits 1.
set -euo pipefail
engine="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
mkdir -p "$HOME"
export KW_CONFIG_DIR="$tmp/Vault/.tallowin"

out=$("$engine" 2>/dev/null)
grep -qx "vault: $tmp/Vault" <<<"$out" || { echo "vault root not derived: $out"; exit 1; }
grep -qx "notes: $tmp/Vault/Notes" <<<"$out" || { echo "notes folder wrong: $out"; exit 1; }
[ -d "$KW_CONFIG_DIR" ] || { echo "configuration folder not created"; exit 1; }
[ ! -e "$KW_CONFIG_DIR/config.json" ] || { echo "defaults were written"; exit 1; }

cat >"$KW_CONFIG_DIR/config.json" <<'JSON'
{"onboarding_complete": true, "onboarding_step": 3, "selected_assets": [],
 "photos_permission_granted": false, "full_disk_access_granted": false,
 "tessaly_path": "/elsewhere"}
JSON
out=$("$engine" 2>/dev/null)
grep -qx "vault: /elsewhere" <<<"$out" || { echo "saved configuration not read: $out"; exit 1; }

echo '{"onboarding_complete": true,}' >"$KW_CONFIG_DIR/config.json"
if err=$("$engine" 2>&1 >/dev/null); then
  echo "a broken configuration was accepted"; exit 1
fi
grep -q "^Error: Failed to parse config file: trailing comma at line 1 column 30" <<<"$err" ||
  { echo "unexpected error text: $err"; exit 1; }
echo ok
