#!/usr/bin/env bash
# Runs one scenario of several games against one room server:
#
#   run_net_scenario.sh [--timeout SECONDS] GAME SERVER SCRIPT...
#
# Starts SERVER (rustwing-server) on loopback with --port 0 and reads the port it bound from its
# "listening on" line, so parallel runs never race for a port. Then starts one headless GAME per
# script, all at once: each is named after its script (a.rwscript is game "a"), gets a fresh
# data directory of its own, --seed 1, 2, 3 ... in script order, and --server 127.0.0.1:PORT.
# A script may start with "# env: NAME=VALUE" lines, as for run_scenario.sh. The first script's
# "# server: OPTIONS" lines among them go to the server (for example "# server:
# --test-drop-percent 10 --test-delay-ms 100" for a poor link), each time it starts. Lines for
# the runner itself may stand among them too:
#   # runner: stop the server on REGEX    once a line of this game's output matches REGEX (an
#                                         extended regular expression), the server is stopped
#                                         as on Ctrl-C, telling its clients it shuts down;
#   # runner: start the server on REGEX   once a later line matches, it starts again on the
#                                         same port;
#   # runner: hold until the others pass  the game keeps a state the others look at (a full
#                                         room): once every other game has passed, it is
#                                         stopped, and passes unless it had failed before;
#   # runner: timeout SECONDS             the games may take this long instead of the
#                                         default or --timeout (a derby fought out);
#   # runner: fail on REGEX               the game fails as soon as a line of its output
#                                         matches REGEX (say, "^(warning|error): " on a poor
#                                         link, where nothing may go wrong).
#   # runner: directory                   (first script only) two servers share one lobby: a
#                                         redis-server is started on a free loopback port, and
#                                         two servers registered with it as "one" and "two",
#                                         each on a free port of its own; the games take them
#                                         in turn (a the first, b the second, c the first).
#                                         Exits 77 (skipped) when redis-server is missing.
#                                         "the server" in the lines above is server one;
#   # runner: stop server one|two on REGEX   (directory runs) the same for the server named:
#   # runner: start server one|two on REGEX  server two starts again on its own port, as two.
# Server lines of all the scripts take turns in the order written, each once; output the games
# wrote before the previous one fired does not count.
#
# Passes when every game's script passes. Fails as soon as one game fails, or when the games are
# not all done within SECONDS (default 90), or when the server stops by itself, or when a server
# line never fired; then every game still running is stopped, and the server last, always by the
# process ids started here (the second server and redis-server after it). Each game's output
# follows, every line prefixed with its name ("[a] FAIL 12: ..."), then the servers' and
# redis-server's, then one line per game saying how it ended.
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
server2_pid= redis_pid=  # a directory run's second server and its redis-server
server_down=  # stopped on a game's word, to be started again
server2_down=  # the same for a directory run's second server
names=() pids=() ends=() holds=() forbids=()  # per game, in script order
# The server lines, in turn: which game's output, stop or start, which server, the pattern.
trigger_games=() trigger_actions=() trigger_servers=() trigger_patterns=()
next_trigger=0
heard=()  # per game, the lines of its output written before the last server line fired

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
  if [ -n "$server2_pid" ]; then
    stop "$server2_pid"
    wait "$server2_pid"
    local code=$?
    [ "$server_code" -ne 0 ] || server_code=$code
    server2_pid=
  fi
  if [ -n "$redis_pid" ]; then
    stop "$redis_pid"
    wait "$redis_pid" 2>/dev/null
    redis_pid=
  fi
}

show() {
  local i
  for i in "${!names[@]}"; do
    sed "s/^/[${names[$i]}] /" "$work/${names[$i]}.out"
  done
  sed 's/^/[server] /' "$work/server.log"
  if [ -n "$directory" ]; then
    sed 's/^/[server2] /' "$work/server2.log"
    sed 's/^/[redis] /' "$work/redis.log"
  fi
  for i in "${!names[@]}"; do
    say "${names[$i]}: ${ends[$i]}"
  done
}

trap 'stop_everything; rm -rf "$work"' EXIT
trap 'say "interrupted"; exit 1' INT TERM

server_options=()
directory=
while IFS= read -r line; do
  [[ $line == "# env: "* || $line == "# server: "* || $line == "# runner: "* ]] || break
  if [[ $line == "# server: "* ]]; then
    read -r -a words <<< "${line#\# server: }"
    server_options+=("${words[@]}")
  fi
  [ "$line" != "# runner: directory" ] || directory=yes
done < "$1"
if [ -n "$directory" ] && ! command -v redis-server > /dev/null; then
  say "SKIPPED: redis-server is not installed (scripts/deps installs it)"
  exit 77
fi

# Starts a server on port $2 (0: any free one), writing to the log $1, and sets launched_pid,
# and launched_port to the port it reports; false when it reports none. Further arguments go to
# the server.
launch_server() {
  local log=$1 wanted=$2 before
  shift 2
  before=$(grep -c ' listening on ' "$log" 2>/dev/null)
  "$server" --bind 127.0.0.1 --port "$wanted" --status-seconds 0 "${server_options[@]}" "$@" \
    >> "$log" 2>&1 < /dev/null &
  launched_pid=$!
  launched_port=
  for _ in $(seq 100); do
    if [ "$(grep -c ' listening on ' "$log")" -gt "${before:-0}" ]; then
      launched_port=$(sed -n 's/.* listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log" | tail -n 1)
      break
    fi
    kill -0 "$launched_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$launched_port" ] && [ "$launched_port" != 0 ]
}

# The options that register server $1 (one, two) on port $2 with the directory.
directory_options() {
  echo --directory "redis://127.0.0.1:$redis_port" --server-id "$1" --public-address "127.0.0.1:$2"
}

# Waits until the log $1 says its server is up in the directory, more often than the $2 times
# it had before; false when the server stops first.
directory_up() {
  for _ in $(seq 100); do
    [ "$(grep -c ' directory: up' "$1")" -le "$2" ] || return 0
    kill -0 "$launched_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# A port of its own: a directory server needs a fixed one, so a few random ones are tried in
# turn until one is free. A port taken meanwhile only makes the server (or redis-server) fail to
# start, and the next one is tried.
random_port() { echo $((20000 + RANDOM % 40000)); }

# Starts redis-server on a free loopback port and sets redis_pid and redis_port; false when none
# of a few ports served.
start_redis() {
  local try
  for try in $(seq 10); do
    redis_port=$(random_port)
    redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no \
      >> "$work/redis.log" 2>&1 < /dev/null &
    redis_pid=$!
    for _ in $(seq 100); do
      grep -q "Ready to accept connections" "$work/redis.log" && return 0
      kill -0 "$redis_pid" 2>/dev/null || break
      sleep 0.05
    done
    stop "$redis_pid"
    wait "$redis_pid" 2>/dev/null
    redis_pid=
  done
  return 1
}

# Starts the (first) server on port $1 (0: any free one, in a directory run a random free one)
# and sets port to the one it reports; false when it reports none.
start_server() {
  local try words ups
  if [ -z "$directory" ]; then
    launch_server "$work/server.log" "$1"
  else
    for try in $(seq 10); do
      port=$1
      [ "$port" != 0 ] || port=$(random_port)
      read -r -a words <<< "$(directory_options one "$port")"
      ups=$(grep -c ' directory: up' "$work/server.log")
      launch_server "$work/server.log" "$port" "${words[@]}" &&
        directory_up "$work/server.log" "$ups" && break
      stop "$launched_pid"
      wait "$launched_pid" 2>/dev/null
      launched_port=
      [ "$1" = 0 ] || break
    done
  fi
  server_pid=$launched_pid
  say "started the server, pid $server_pid"
  port=$launched_port
  [ -n "$port" ] && [ "$port" != 0 ]
}

# Starts the second server of a directory run on port $1 (left out: a random free one) and sets
# port2.
start_second_server() {
  local try words ups
  for try in $(seq 10); do
    port2=${1:-$(random_port)}
    read -r -a words <<< "$(directory_options two "$port2")"
    ups=$(grep -c ' directory: up' "$work/server2.log")
    if launch_server "$work/server2.log" "$port2" "${words[@]}" &&
      directory_up "$work/server2.log" "$ups"; then
      server2_pid=$launched_pid
      say "started the second server, pid $server2_pid"
      return 0
    fi
    stop "$launched_pid"
    wait "$launched_pid" 2>/dev/null
    [ -z "${1-}" ] || break
  done
  return 1
}

: > "$work/server.log"
if [ -n "$directory" ]; then
  : > "$work/redis.log" && : > "$work/server2.log"
  if ! start_redis; then
    say "redis-server did not start on any of the ports tried"
    stop_everything
    show
    exit 1
  fi
  say "started redis-server on 127.0.0.1:$redis_port, pid $redis_pid"
fi
if ! start_server 0; then
  say "the server did not report the port it listens on"
  stop_everything
  show
  exit 1
fi
say "the server listens on 127.0.0.1:$port"
if [ -n "$directory" ]; then
  if ! start_second_server; then
    say "the second server did not start in the directory"
    stop_everything
    show
    exit 1
  fi
  say "the second server listens on 127.0.0.1:$port2"
fi

seed=0
for script in "$@"; do
  name=$(basename "$script" .rwscript)
  seed=$((seed + 1))
  mkdir "$work/$name.data" || { say "two scripts are named $name"; exit 1; }
  settings=()
  hold= forbid=
  while IFS= read -r line; do
    case $line in
      "# env: "*) settings+=("${line#\# env: }") ;;
      "# server: "*) ;;
      "# runner: stop the server on "* | "# runner: start the server on "* | \
        "# runner: stop server one on "* | "# runner: start server one on "* | \
        "# runner: stop server two on "* | "# runner: start server two on "*)
        words=${line#\# runner: }
        action=${words%% *} words=${words#* }
        case $words in
          "the server on "*) which=one ;;
          *) which=${words#server } which=${which%% *} ;;
        esac
        if [ "$which" = two ] && [ -z "$directory" ]; then
          say "$name: server two exists only in a directory run: $line"
          exit 2
        fi
        trigger_games+=(${#names[@]}) trigger_actions+=("$action") trigger_servers+=("$which")
        trigger_patterns+=("${line#* on }") ;;
      "# runner: hold until the others pass") hold=yes ;;
      "# runner: fail on "*) forbid=${line#\# runner: fail on } ;;
      "# runner: timeout "*)
        timeout=${line#\# runner: timeout }
        [[ $timeout =~ ^[1-9][0-9]*$ ]] || { say "$name: bad runner line: $line"; exit 2; } ;;
      "# runner: directory") ;;
      "# runner: "*) say "$name: unknown runner line: $line"; exit 2 ;;
      *) break ;;
    esac
  done < "$script"
  game_port=$port
  [ -z "$directory" ] || [ $((seed % 2)) -eq 1 ] || game_port=$port2
  env "${settings[@]}" "$game" --headless --script "$script" --data-dir "$work/$name.data" \
    --seed "$seed" --server "127.0.0.1:$game_port" > "$work/$name.out" 2>&1 < /dev/null &
  names+=("$name") pids+=($!) ends+=(running) holds+=("$hold") forbids+=("$forbid") heard+=(0)
  say "started game $name, pid $!"
done

holders=0
for hold in "${holds[@]}"; do [ -n "$hold" ] && holders=$((holders + 1)); done
if [ "$holders" -eq "${#names[@]}" ]; then
  say "every game holds until the others pass: none would ever end"
  exit 2
fi

# Fires the next server line once its game's output shows the words it waits for. False when
# the server does not do as told.
fire_trigger() {
  [ "$next_trigger" -lt "${#trigger_games[@]}" ] || return 0
  local game_index=${trigger_games[$next_trigger]}
  local action=${trigger_actions[$next_trigger]}
  local which=${trigger_servers[$next_trigger]}
  local out="$work/${names[$game_index]}.out"
  local lines from=${heard[$game_index]} i
  lines=$(wc -l < "$out")
  tail -n +"$((from + 1))" "$out" | head -n "$((lines - from))" |
    grep -Eq -e "${trigger_patterns[$next_trigger]}" || return 0
  for i in "${!names[@]}"; do heard[i]=$(wc -l < "$work/${names[$i]}.out"); done
  heard[game_index]=$lines
  next_trigger=$((next_trigger + 1))
  switch_server "$game_index" "$action" "$which"
}

# Stops ($2 = stop) or starts server $3 (one or two) as game $1 asked; false when it does not do
# as told.
switch_server() {
  local game=${names[$1]} label=the\ server start=start_server suffix=
  if [ "$3" != one ]; then
    label=server\ two start=start_second_server suffix=2
  fi
  local -n srv_pid=server${suffix}_pid srv_down=server${suffix}_down srv_port=port$suffix
  if [ "$2" = stop ]; then
    if [ -n "$srv_down" ]; then
      failed="game $game asked to stop $label, which was not running"
      return 1
    fi
    say "stopping $label, as game $game asked"
    stop "$srv_pid"
    wait "$srv_pid"
    local code=$?
    srv_pid=
    srv_down=yes
    if [ "$code" -ne 0 ]; then
      failed="$label did not stop cleanly (exit $code)"
      return 1
    fi
  else
    if [ -z "$srv_down" ]; then
      failed="game $game asked to start $label, which was running"
      return 1
    fi
    local wanted=$srv_port
    if ! "$start" "$wanted" || [ "$srv_port" != "$wanted" ]; then
      failed="$label did not start again on port $wanted"
      return 1
    fi
    srv_down=
    say "$label listens on 127.0.0.1:$srv_port again, as game $game asked"
  fi
}

# Stops every game still running, saying $1 with the game's name for %s, and records $2 as
# how it ended.
stop_running_games() {
  local i
  for i in "${!pids[@]}"; do
    [ "${ends[$i]}" = running ] || continue
    say "${1/\%s/${names[$i]}}"
    stop "${pids[$i]}"
    wait "${pids[$i]}" 2>/dev/null
    ends[i]=$2
  done
}

# False once a game has written a line its script forbids.
check_forbidden() {
  local i
  for i in "${!names[@]}"; do
    if [ -n "${forbids[$i]}" ] && grep -Eq -e "${forbids[$i]}" "$work/${names[$i]}.out"; then
      failed="game ${names[$i]} wrote a line matching '${forbids[$i]}'"
      return 1
    fi
  done
}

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
  # Games that hold a state for the others are done once the others have passed.
  others=0
  for i in "${!pids[@]}"; do
    [ "${ends[$i]}" = running ] || continue
    # One that has just ended is looked at in the next round.
    [ -z "${holds[$i]}" ] || kill -0 "${pids[$i]}" 2>/dev/null || others=$((others + 1))
    [ -z "${holds[$i]}" ] && others=$((others + 1))
  done
  if [ "$others" -eq 0 ]; then
    stop_running_games "every other game passed; stopping game %s, which held for them" \
      "passed (held until the others passed)"
    break
  fi
  fire_trigger || break
  check_forbidden || break
  if [ -z "$server_down" ] && ! kill -0 "$server_pid" 2>/dev/null; then
    wait "$server_pid"
    failed="the server stopped by itself (exit $?) while games were running"
    server_pid=
    break
  fi
  if [ -n "$server2_pid" ] && ! kill -0 "$server2_pid" 2>/dev/null; then
    wait "$server2_pid"
    failed="the second server stopped by itself (exit $?) while games were running"
    server2_pid=
    break
  fi
  if [ -n "$redis_pid" ] && ! kill -0 "$redis_pid" 2>/dev/null; then
    wait "$redis_pid"
    failed="redis-server stopped by itself (exit $?) while games were running"
    redis_pid=
    break
  fi
  if [ $((SECONDS - started_at)) -gt "$timeout" ]; then  # whole seconds: a little over, never under
    stop_running_games "game %s timed out; stopping it" "timed out after $timeout s, stopped"
    failed="timed out after $timeout s"
    break
  fi
  sleep 0.1
done

[ -n "$failed" ] || check_forbidden
server_code=0
stop_everything
if [ -z "$failed" ] && [ "$server_code" -ne 0 ]; then
  failed="the server did not stop cleanly (exit $server_code)"
fi
if [ -z "$failed" ] && [ "$next_trigger" -lt "${#trigger_games[@]}" ]; then
  which="the server"
  [ "${trigger_servers[$next_trigger]}" = one ] || which="server ${trigger_servers[$next_trigger]}"
  failed="game ${names[${trigger_games[$next_trigger]}]} never showed a line matching '${trigger_patterns[$next_trigger]}' to ${trigger_actions[$next_trigger]} $which"
fi
show
if [ -n "$failed" ]; then
  say "FAILED: $failed"
  exit 1
fi
say "passed"
