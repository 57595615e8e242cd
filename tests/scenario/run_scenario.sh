#!/usr/bin/env bash
# Runs one scenario: each script in turn against the same fresh data directory.
set -uo pipefail
game=$1
shift
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
for script in "$@"; do
  echo "== $(basename "$(dirname "$script")")/$(basename "$script")"
  "$game" --headless --script "$script" --data-dir "$data" --seed 1 || exit $?
done
