#!/usr/bin/env bash
# Runs one scenario: each script in turn against the same fresh data directory. A script may
# start with header lines, each of which applies to its own run:
#   # env: NAME=VALUE     the game sees this environment variable;
#   # before: COMMAND     a shell command run in the data directory before the game starts
#                         (damaging the save file as a crash or a bad disk would);
#   # read-only: PATH     a file or folder of the data directory ("." for the folder itself) the
#                         game may not write to; as root, whom file modes do not stop, the game
#                         runs as nobody with the data directory handed to it (the scenario
#                         is skipped, exit code 77, where nobody may not run the game);
#   # exit: CODE          the exit code the game must end with (0 when not given).
set -uo pipefail
game=$1
shift
data=$(mktemp -d)
trap 'chmod -R u+w "$data" 2> /dev/null; rm -rf "$data"' EXIT
for script in "$@"; do
  echo "== $(basename "$(dirname "$script")")/$(basename "$script")"
  settings=() before=() readonly=() expected=0
  while IFS= read -r line; do
    case $line in
      "# env: "*) settings+=("${line#\# env: }") ;;
      "# before: "*) before+=("${line#\# before: }") ;;
      "# read-only: "*) readonly+=("${line#\# read-only: }") ;;
      "# exit: "*) expected=${line#\# exit: } ;;
      *) break ;;
    esac
  done < "$script"
  for command in "${before[@]}"; do
    (cd "$data" && bash -c "$command") || { echo "before: '$command' failed"; exit 1; }
  done
  as=()
  if [ "${#readonly[@]}" -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
      as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
      if ! "${as[@]}" test -x "$game"; then
        echo "skipped: nobody may not run $game, and file modes do not stop root"
        exit 77
      fi
      chown -R nobody "$data"
    fi
    for path in "${readonly[@]}"; do chmod a-w "$data/$path"; done
  fi
  "${as[@]}" env "${settings[@]}" "$game" --headless --script "$script" --data-dir "$data" --seed 1
  code=$?
  for path in "${readonly[@]}"; do chmod u+w "$data/$path"; done
  if [ "$code" -ne "$expected" ]; then
    echo "the game ended with exit code $code, expected $expected"
    exit "$(( code != 0 ? code : 1 ))"
  fi
done
