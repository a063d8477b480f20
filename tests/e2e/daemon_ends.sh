#!/usr/bin/env bash
# The ways an engine ends: a second engine on the same vault stops the
# first; the engine stops when the shell's process (KW_APP_PID) ends; an idle
# engine ends itself with --idle-shutdown; and a broken config.json fails the
# start with one "Error: " line and leaves the file byte for byte.
set -euo pipefail
engine="$1"
source "$(dirname "$0")/daemon_lib.bash"
photo p1

finished() {
  local p="$1" want="$2" status
  set +e
  wait "$p"
  status=$?
  set -e
  [ "$status" -eq "$want" ] || fail "engine $p ended with $status, expected $want"
}

start_engine 1
first=$pid
start_engine 2
second=$pid
finished "$first" 0
pf=$(port_file)
[ "$(cat "$pf")" -ne 0 ] && kill -0 "$second" || fail "the second engine is not serving"
kill -TERM "$second"
finished "$second" 0

sleep 1000 &
app=$!
engine_pids+=("$app")
KW_APP_PID=$app start_engine 3
grep -q 'tied to' "$tmp/err3" || fail "no tie line"
kill "$app"
finished "$pid" 0
[ ! -e "$(port_file)" ] || fail "the port file stayed after the app went"

start_engine 4 --idle-shutdown 7
move_clock 20
finished "$pid" 0
grep -q 'Idle for' "$tmp/err4" || fail "no idle line"

printf '{"tessaly_path": ' >"$KW_CONFIG_DIR/config.json"
cp "$KW_CONFIG_DIR/config.json" "$tmp/broken"
set +e
"$engine" daemon 2>"$tmp/err5" >/dev/null
status=$?
set -e
[ "$status" -eq 1 ] || fail "a broken config gave status $status"
[ "$(grep -c '^Error: ' "$tmp/err5")" -eq 1 ] || fail "not one Error line"
grep -q '^Error: Failed to load config: Failed to parse config file' "$tmp/err5" || fail "wrong chain"
cmp -s "$tmp/broken" "$KW_CONFIG_DIR/config.json" || fail "the broken config.json changed"
echo ok
