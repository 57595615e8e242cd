#!/usr/bin/env bash
# Runs one scenario: each script in turn against the same fresh data directory. A script may
# start with "# env: NAME=VALUE" lines: the game of that run sees those environment variables.
set -uo pipefail
game=$1
shift
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
for script in "$@"; do
  echo "== $(basename "$(dirname "$script")")/$(basename "$script")"
  settings=()
  while IFS= read -r line; do
    [[ $line == "# env: "* ]] || break
    settings+=("${line#\# env: }")
  done < "$script"
  env "${settings[@]}" "$game" --headless --script "$script" --data-dir "$data" --seed 1 || exit $?
done
