#!/usr/bin/env bash
# Checks that the multi-game runner fails as it should: runs it with the arguments after "--"
# and passes when it exits 1, its output matches every PATTERN (extended regular expressions),
# and no process it started (the pids its "started ..." lines name) is left running. A run the
# runner skips (exit 77: redis-server missing) is skipped here too.
#   expect_net_failure.sh PATTERN... -- RUNNER ARGS...
set -uo pipefail
patterns=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  patterns+=("$1")
  shift
done
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" > "$out" 2>&1 < /dev/null
code=$?
if [ "$code" -eq 77 ]; then
  cat "$out"
  exit 77
fi
problems=()
[ "$code" -eq 1 ] || problems+=("expected exit code 1, got $code")
for pattern in "${patterns[@]}"; do
  grep -Eq -e "$pattern" "$out" || problems+=("no line matches '$pattern'")
done
started=$(sed -n 's/^\[runner\] started .*, pid \([0-9][0-9]*\)$/\1/p' "$out")
[ -n "$started" ] || problems+=("the runner named no process it started")
for pid in $started; do
  # A pid that lives on under another program was reused, not left behind.
  if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -Eq 'rustwing|redis-server'; then
    problems+=("process $pid is still running: $(tr '\0' ' ' < "/proc/$pid/cmdline")")
    kill -KILL "$pid" 2>/dev/null
  fi
done
if [ ${#problems[@]} -gt 0 ]; then
  cat "$out"
  printf 'problem: %s\n' "${problems[@]}"
  exit 1
fi
cat "$out"
