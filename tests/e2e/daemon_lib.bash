# Shared by the daemon's whole-program tests (sourced; ctest runs only
# the *.sh files). Sets up a temporary home and vault, and
# starts, waits for and stops engines.
tmp=$(mktemp -d)
engine_pids=()
cleanup() {
  for p in "${engine_pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$tmp"/err*; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done; exit 1; }

export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
unset XDG_CACHE_HOME KW_APP_PID CLAUDE_CONFIG_DIR
mkdir -p "$HOME"
vault="$tmp/Vault"
mkdir -p "$vault/.tallowin" "$vault/Registry/me/photos" "$vault/Notes/2024"
export KW_CONFIG_DIR="$vault/.tallowin" KW_TEST_CLOCK_FILE="$tmp/clock"
echo 0 >"$KW_TEST_CLOCK_FILE"
cat >"$KW_CONFIG_DIR/config.json" <<JSON
{"onboarding_complete": true, "onboarding_step": 0, "selected_assets": [],
 "photos_permission_granted": false, "full_disk_access_granted": false,
 "tessaly_path": "$vault",
 "identities": [{"id": "me", "display_name": "Me", "created_at": "2024-01-01T00:00:00Z", "is_default": true}],
 "active_identity_id": "me", "completed_migrations": ["fresh_install_bootstrap"]}
JSON

photo() { printf -- '---\nstatus: done\ncaption: %s\n---\n' "$1" >"$vault/Registry/me/photos/$1.md"; }

# Polls a shell condition every 0.1 s for up to 120 s (process start and
# stop only; the engine's own intervals are driven by the clock file).
wait_for() {
  local i
  for i in $(seq 1 1200); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Moves the engine's clock forward by $1 seconds.
move_clock() { echo $(($(cat "$KW_TEST_CLOCK_FILE") + $1)) >"$KW_TEST_CLOCK_FILE"; }

# Starts an engine with the arguments given, its standard error in $tmp/err$n;
# sets $pid. Waits until it watches.
start_engine() {
  local n="$1"
  shift
  "$engine" daemon "$@" 2>"$tmp/err$n" >/dev/null &
  pid=$!
  engine_pids+=("$pid")
  wait_for "grep -q 'Watching for changes' '$tmp/err$n'" || fail "engine $n did not come up"
}

port_file() { find "$HOME" -name daemon.port | head -1; }
# The human lines of a standard error file (log lines start with a time).
human_lines() { grep -Ev '^[0-9]{4}-[0-9]{2}-[0-9]{2}T' "$1"; }
