#!/usr/bin/env bash
# Runs the game with the given arguments and passes when it exits non-zero with exactly one
# line on stderr that matches the pattern: a clear message, not a crash.
set -uo pipefail
game=$1 pattern=$2
shift 2
err=$(mktemp)
trap 'rm -f "$err"' EXIT
"$game" "$@" < /dev/null > /dev/null 2> "$err"
code=$?
if [ "$code" -eq 0 ] || [ "$code" -ge 128 ]; then
  echo "expected a clean failure, got exit code $code"; cat "$err"; exit 1
fi
if [ "$(wc -l < "$err")" -ne 1 ] || ! grep -Eq -e "$pattern" "$err"; then
  echo "expected one line matching '$pattern', got:"; cat "$err"; exit 1
fi
