#!/usr/bin/env bash
# Runs one scenario of several games against one room server:
#
#   run_net_scenario.sh [--timeout SECONDS] GAME SERVER SCRIPT...
#
# Starts SERVER (rustwing-server) on loopback with --port 0 and reads the port it bound from its
# "listening on" line, so parallel runs never race for a port. Then starts one headless GAME per
# script, all at once: each is named after its script (a.rwscript is game "a"), gets a fresh
# data directory of its own, --seed 1, 2, 3 ... in script order, and --server 127.0.0.1:PORT.
# A script may start with "# env: NAME=VALUE" lines, as for run_scenario.sh.
#
# Passes when every game's script passes. Fails as soon as one game fails, or when the games are
# not all done within SECONDS (default 90), or when the server stops by itself; then every game
# still running is stopped, and the server last, always by the process ids started here. Each
# game's output follows, every line prefixed with its name ("[a] FAIL 12: ..."), then the
# server's, then one line per game saying how it ended.
set -uo pipefail

timeout=90
if [ "${1-}" = --timeout ]; then
  timeout=$2
  shift 2
fi
if [ $# -lt 3 ]; then
  echo "usage: $0 [--timeout SECONDS] GAME SERVER SCRIPT..." >&2
  exit 2
fi
game=$1 server=$2
shift 2

work=$(mktemp -d)
server_pid=
names=() pids=() ends=()  # per game, in script order

say() { echo "[runner] $*"; }

# Stops one process: SIGTERM, then SIGKILL if it is still there after a few seconds.
stop() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  say "pid $pid ignored SIGTERM; killing it"
  kill -KILL "$pid" 2>/dev/null
}

# Stops every game still running, then the server; the games' and the server's exit codes are
# collected so nothing is left behind.
stop_everything() {
  local i
  for i in "${!pids[@]}"; do
    if [ "${ends[$i]}" = running ]; then
      stop "${pids[$i]}"
      wait "${pids[$i]}" 2>/dev/null
      ends[i]=stopped
    fi
  done
  if [ -n "$server_pid" ]; then
    stop "$server_pid"
    wait "$server_pid"
    server_code=$?
    server_pid=
  fi
}

show() {
  local i
  for i in "${!names[@]}"; do
    sed "s/^/[${names[$i]}] /" "$work/${names[$i]}.out"
  done
  sed 's/^/[server] /' "$work/server.log"
  for i in "${!names[@]}"; do
    say "${names[$i]}: ${ends[$i]}"
  done
}

trap 'stop_everything; rm -rf "$work"' EXIT
trap 'say "interrupted"; exit 1' INT TERM

"$server" --bind 127.0.0.1 --port 0 --status-seconds 0 > "$work/server.log" 2>&1 < /dev/null &
server_pid=$!
say "started the server, pid $server_pid"
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.* listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$port" ] || [ "$port" = 0 ]; then
  say "the server did not report the port it listens on"
  stop_everything
  show
  exit 1
fi
say "the server listens on 127.0.0.1:$port"

seed=0
for script in "$@"; do
  name=$(basename "$script" .rwscript)
  seed=$((seed + 1))
  mkdir "$work/$name.data" || { say "two scripts are named $name"; exit 1; }
  settings=()
  while IFS= read -r line; do
    [[ $line == "# env: "* ]] || break
    settings+=("${line#\# env: }")
  done < "$script"
  env "${settings[@]}" "$game" --headless --script "$script" --data-dir "$work/$name.data" \
    --seed "$seed" --server "127.0.0.1:$port" > "$work/$name.out" 2>&1 < /dev/null &
  names+=("$name") pids+=($!) ends+=(running)
  say "started game $name, pid $!"
done

# Each finished game's code is collected as it ends; the first failure ends the run.
failed=
started_at=$SECONDS
while :; do
  running=0
  for i in "${!pids[@]}"; do
    [ "${ends[$i]}" = running ] || continue
    if kill -0 "${pids[$i]}" 2>/dev/null; then
      running=$((running + 1))
      continue
    fi
    wait "${pids[$i]}"
    code=$?
    if [ "$code" -eq 0 ]; then
      ends[i]=passed
    else
      ends[i]="failed (exit $code)"
      [ -n "$failed" ] || failed="game ${names[$i]} failed (exit $code)"
    fi
  done
  [ -n "$failed" ] && break
  [ "$running" -eq 0 ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    wait "$server_pid"
    failed="the server stopped by itself (exit $?) while games were running"
    server_pid=
    break
  fi
  if [ $((SECONDS - started_at)) -gt "$timeout" ]; then  # whole seconds: a little over, never under
    for i in "${!pids[@]}"; do
      [ "${ends[$i]}" = running ] || continue
      say "game ${names[$i]} timed out; stopping it"
      stop "${pids[$i]}"
      wait "${pids[$i]}" 2>/dev/null
      ends[i]="timed out after $timeout s, stopped"
    done
    failed="timed out after $timeout s"
    break
  fi
  sleep 0.1
done

server_code=0
stop_everything
if [ -z "$failed" ] && [ "$server_code" -ne 0 ]; then
  failed="the server did not stop cleanly (exit $server_code)"
fi
show
if [ -n "$failed" ]; then
  say "FAILED: $failed"
  exit 1
fi
say "passed"
