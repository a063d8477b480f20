#!/usr/bin/env bash
# The daemon command on a vault: its start-up lines in order, the index
# built from the vault's notes, the API behind the engine's token, a changed
# note picked up by the watch loop when the minute passes, and SIGTERM ending
# it with status 0 and its port file gone. Stale temporaries are swept at start.
set -euo pipefail
engine="$1"
source "$(dirname "$0")/daemon_lib.bash"

photo p1
notes="$vault/Notes/2024"
echo stale >"$notes/walk.md.a1b2c3d4.tmp"
echo mine >"$notes/plans.tmp"
echo fresh >"$notes/walk.md.9z8y7x6w.tmp"
touch -d '2 hours ago' "$notes/walk.md.a1b2c3d4.tmp" "$notes/plans.tmp"

start_engine 1
pf=$(port_file)
[ -n "$pf" ] || fail "no daemon.port"
port=$(cat "$pf")
[[ "$port" =~ ^[0-9]+$ ]] || fail "port file holds '$port'"

mapfile -t got < <(human_lines "$tmp/err1")
expect_start=("Tallowin Daemon" "Registry: $vault/Registry" "Identity: me" "Mode: continuous" ""
  "HTTP API + photo server listening on http://127.0.0.1:$port" "Initializing registry index...")
for i in "${!expect_start[@]}"; do
  [ "${got[$i]}" = "${expect_start[$i]}" ] || fail "line $i: '${got[$i]}', expected '${expect_start[$i]}'"
done
n=${#got[@]}
expect_end=("Generating entities..." "Entities: 0 people, 0 places, 0 groups, 0 events" ""
  "Watching for changes (Ctrl+C to stop)...")
for i in "${!expect_end[@]}"; do
  [ "${got[$((n - 4 + i))]}" = "${expect_end[$i]}" ] || fail "end line $i: '${got[$((n - 4 + i))]}'"
done
grep -q '\[DAEMON_START\] pid='"$pid"' brand=tallowin' "$tmp/err1" || fail "no [DAEMON_START] line"

[ ! -e "$notes/walk.md.a1b2c3d4.tmp" ] || fail "stale temporary left"
[ -e "$notes/plans.tmp" ] || fail "the person's own .tmp file was removed"
[ -e "$notes/walk.md.9z8y7x6w.tmp" ] || fail "a write in flight lost its temporary"

db="$(dirname "$pf")/registry_index.sqlite"
[ "$(sqlite3 "$db" 'select count(*) from registry_items')" = 1 ] || fail "index does not hold the note"

token=$(cat "$(dirname "$pf")/daemon.token")
code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/anything")
[ "$code" = 401 ] || fail "without the token: $code"
code=$(curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $token" "http://127.0.0.1:$port/anything")
[ "$code" = 404 ] || fail "with the token: $code"

photo p2
move_clock 60
wait_for "[ \"\$(sqlite3 '$db' 'select count(*) from registry_items')\" = 2 ]" || fail "the watch loop did not index p2"
wait_for "grep -q 'Re-indexed 1 files' '$tmp/err1'" || fail "no re-indexed line"

kill -TERM "$pid"
set +e
wait "$pid"
status=$?
set -e
[ "$status" -eq 0 ] || fail "SIGTERM ended it with $status"
[ ! -e "$pf" ] || fail "the port file stayed"
grep -q 'Shutting down' "$tmp/err1" || fail "no shutdown line"
echo ok
