#!/usr/bin/env bash
# The engine under its edition's name (the copy the shell starts and agents
# type) answers like the engine itself: help without a command, the version,
# and status 2 for a command it does not have.
set -euo pipefail
engine="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
mkdir -p "$HOME"
edition=$("$engine" --version | cut -d' ' -f1)
name="${edition}d"
named="$(dirname "$engine")/$name"
[ -x "$named" ] || { echo "no copy named $name beside $engine"; exit 1; }

out=$("$named")
grep -q "daemon" <<<"$out" || { echo "help lists no daemon command: $out"; exit 1; }
out=$("$named" --help)
grep -q "Usage: $name " <<<"$out" || { echo "usage does not name the program $name: $out"; exit 1; }

version=$("$named" --version)
[ "$version" = "$("$engine" --version)" ] || { echo "the copy's version differs: $version"; exit 1; }
grep -Eq '^[a-z]+ [0-9]+\.[0-9]+\.[0-9]+ \(([0-9a-f]{9}|unknown) HEAD\)$' <<<"$version" ||
  { echo "unexpected version text: $version"; exit 1; }

set +e
err=$("$named" no-such-command 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 2 ] || { echo "an unknown command gave status $status"; exit 1; }
[ -n "$err" ] || { echo "an unknown command printed nothing on standard error"; exit 1; }
[ ! -e "$XDG_CONFIG_HOME" ] || { echo "a malformed command line created folders"; exit 1; }
echo ok
